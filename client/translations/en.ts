<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>ADRuleManagerDialog</name>
    <message>
        <source>Rule(Perform in display order)</source>
        <translation>Rules (applied in the order shown)</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>Manage Rule</source>
        <translation>Manage Rules</translation>
    </message>
    <message>
        <source>Shift Up</source>
        <translation>Move Up</translation>
    </message>
    <message>
        <source>Shift Down</source>
        <translation>Move Down</translation>
    </message>
    <message>
        <source>Immediate Execution</source>
        <translation>Run Now</translation>
    </message>
</context>
<context>
    <name>ADRuleNewDialog</name>
    <message>
        <source>meetAllConditions</source>
        <translation>All conditions are met</translation>
    </message>
    <message>
        <source>meetAnyConditions</source>
        <translation>Any condition is met</translation>
    </message>
    <message>
        <source>Support input multiple keywords,separate with semicolon</source>
        <translation>Several keywords may be given, separated by semicolons</translation>
    </message>
    <message>
        <source>if sender contain</source>
        <translation>If the sender contains</translation>
    </message>
    <message>
        <source>if recipient contain</source>
        <translation>If the recipient contains</translation>
    </message>
    <message>
        <source>if subject contain</source>
        <translation>If the subject contains</translation>
    </message>
    <message>
        <source>if email sizes</source>
        <translation>If the size is</translation>
    </message>
    <message>
        <source>greate or equal</source>
        <translation>at least</translation>
    </message>
    <message>
        <source>execOperation</source>
        <translation>Do the following</translation>
    </message>
    <message>
        <source>delOperation</source>
        <translation>Delete the mail</translation>
    </message>
    <message>
        <source>drop folder</source>
        <translation>Move to folder</translation>
    </message>
    <message>
        <source>apply rule to history</source>
        <translation>Apply the rule to the mail received so far</translation>
    </message>
    <message>
        <source>ruleName:</source>
        <translation>Rule name:</translation>
    </message>
    <message>
        <source>emailArrived:</source>
        <translation>When a mail arrives:</translation>
    </message>
    <message>
        <source>be</source>
        <translation>Then</translation>
    </message>
    <message>
        <source>sender contain</source>
        <translation>Sender contains </translation>
    </message>
    <message>
        <source>it must be no empty</source>
        <translation>It must not be empty</translation>
    </message>
    <message>
        <source>select one condition at least</source>
        <translation>Select at least one condition</translation>
    </message>
    <message>
        <source>please input sender</source>
        <translation>Please enter a sender</translation>
    </message>
    <message>
        <source>please input recipients</source>
        <translation>Please enter recipients</translation>
    </message>
    <message>
        <source>please input subject</source>
        <translation>Please enter a subject</translation>
    </message>
    <message>
        <source>please input size</source>
        <translation>Please enter a size</translation>
    </message>
    <message>
        <source>the size is too large</source>
        <translation>The size is too large</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>version:</source>
        <translation>Version:</translation>
    </message>
</context>
<context>
    <name>AddressBar</name>
    <message>
        <source>SelectAll</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>AddressLineEdit</name>
    <message>
        <source>SelectAll</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>AttachmentEdit</name>
    <message>
        <source>SelectAll</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>AttachmentList</name>
    <message>
        <source>Save All Attachment</source>
        <translation>Save All Attachments</translation>
    </message>
    <message>
        <source>attachment:</source>
        <translation>Attachments:</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Open</translation>
    </message>
</context>
<context>
    <name>AttachmentManageWindow</name>
    <message>
        <source>Attachment Manage</source>
        <translation>Attachments</translation>
    </message>
</context>
<context>
    <name>AttachmentTableModel</name>
    <message>
        <source>Subject of Mail</source>
        <translation>Subject</translation>
    </message>
</context>
<context>
    <name>ConfirmEncrptyDialog</name>
    <message>
        <source>The message contains sensitive information, you can delete the classified information to send or encryption to send</source>
        <translation>The mail contains sensitive information: delete it before sending, or send the mail encrypted.</translation>
    </message>
    <message>
        <source>Delete the classified information</source>
        <translation>Delete the sensitive information</translation>
    </message>
    <message>
        <source>Secure Mail</source>
        <translation>Send Encrypted</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>ConfirmSendEmailDialog</name>
    <message>
        <source>You enter Ctrl+Enter key,are you sure to send this email immediately? </source>
        <translation>You pressed Ctrl+Enter. Send this mail now?</translation>
    </message>
    <message>
        <source>Not prompted again</source>
        <translation>Do not ask again</translation>
    </message>
    <message>
        <source>The following the recipient may be in the office area, will not receive the email, whether to continue to send?</source>
        <translation>These recipients may be in the office network and would not receive the mail. Send it anyway?</translation>
    </message>
    <message>
        <source>You are advised to office in the area to try to use network mailbox</source>
        <translation>Recipients in the office network should use the web mailbox.</translation>
    </message>
    <message>
        <source>proceed to send</source>
        <translation>Send Anyway</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>ContactImportDialog</name>
    <message>
        <source>keep the stored contact</source>
        <translation>Keep the stored contact</translation>
    </message>
    <message>
        <source>overwrite it</source>
        <translation>Overwrite it</translation>
    </message>
    <message>
        <source>no e-mail address</source>
        <translation>No e-mail address</translation>
    </message>
    <message>
        <source>the address is in the address book already</source>
        <translation>The address is in the address book already</translation>
    </message>
    <message>
        <source>the address belongs to the corporate directory</source>
        <translation>The address belongs to the corporate directory</translation>
    </message>
</context>
<context>
    <name>CustomTextEdit</name>
    <message>
        <source>SelectAll</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>DeleteDialog</name>
    <message>
        <source>Do you want to Delete </source>
        <translation>Do you want to delete </translation>
    </message>
    <message>
        <source>and its child folder)?</source>
        <translation>and its subfolders)?</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>DetectionDevicesWget</name>
    <message>
        <source>Nimboudisk</source>
        <translation>NimboUDisk</translation>
    </message>
    <message>
        <source>redetection</source>
        <translation>Detect Again</translation>
    </message>
    <message>
        <source>last step</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>next step</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>No device, please reDetection</source>
        <translation>No disk found: insert one and detect again</translation>
    </message>
    <message>
        <source>please select device</source>
        <translation>Select the disk to install on</translation>
    </message>
</context>
<context>
    <name>FileDialog</name>
    <message>
        <source>Select Copy Mail Folder:</source>
        <translation>Select the folder to copy to:</translation>
    </message>
    <message>
        <source>Select Move Dest Mail Folder:</source>
        <translation>Select the folder to move to:</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>Nimbo udisk</source>
        <translation>NimboUDisk</translation>
    </message>
    <message>
        <source>next step</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>ImportDialog</name>
    <message>
        <source>tip</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>InputEncrptyPwdDlg</name>
    <message>
        <source>Email encrypt</source>
        <translation>Encrypted Mail</translation>
    </message>
    <message>
        <source>The recipient, enter the following password to check email:</source>
        <translation>The recipients open the mail with this password:</translation>
    </message>
</context>
<context>
    <name>LockoutPwdDialog</name>
    <message>
        <source>Please enter a password within 20</source>
        <translation>Please enter at most 20 characters</translation>
    </message>
    <message>
        <source>Relieve Lock</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>Set Lock Password error.Error code:%1</source>
        <translation>Setting the lock password failed. Error code: %1</translation>
    </message>
    <message>
        <source>Password length of 6 to 20 characters</source>
        <translation>A password has 6 to 20 characters</translation>
    </message>
    <message>
        <source>Verify password input, please input again</source>
        <translation>The passwords differ, please enter them again</translation>
    </message>
    <message>
        <source>The password is error,please repeat input!</source>
        <translation>Wrong password, please enter it again!</translation>
    </message>
    <message>
        <source>The original password mistake, please enter again</source>
        <translation>The old password is wrong, please enter it again</translation>
    </message>
    <message>
        <source>Change lock password success</source>
        <translation>The lock password was changed</translation>
    </message>
    <message>
        <source>remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>return</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Nimboudisk</source>
        <translation>NimboUDisk</translation>
    </message>
    <message>
        <source>password is empty</source>
        <translation>Please enter the phone number</translation>
    </message>
    <message>
        <source>phone number shuold 11</source>
        <translation>A phone number has 11 digits</translation>
    </message>
    <message>
        <source>input phone number</source>
        <translation>Enter your phone number</translation>
    </message>
    <message>
        <source>login</source>
        <translation>Log In</translation>
    </message>
    <message>
        <source>account creation already under way</source>
        <translation>Account creation is already under way</translation>
    </message>
    <message>
        <source>phone number is not valid</source>
        <translation>The phone number is not valid</translation>
    </message>
</context>
<context>
    <name>MailFolder</name>
    <message>
        <source>Mark all readed</source>
        <translation>Mark All Read</translation>
    </message>
    <message>
        <source>Could not delete the folder that included sub folders.</source>
        <translation>A folder that holds subfolders cannot be deleted.</translation>
    </message>
    <message>
        <source>Please delete the folder in the mail first, then delete this folder.</source>
        <translation>Please delete the mails in the folder first, then the folder.</translation>
    </message>
    <message>
        <source>Non Spam</source>
        <translation>Not Spam</translation>
    </message>
    <message>
        <source>account setting</source>
        <translation>Account Settings</translation>
    </message>
    <message>
        <source>receive mail</source>
        <translation>Receive Mail</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>MailList</name>
    <message>
        <source>Mails are not collect</source>
        <translation> mails not received yet</translation>
    </message>
    <message>
        <source>total</source>
        <translation>total </translation>
    </message>
    <message>
        <source>package</source>
        <translation> mails</translation>
    </message>
</context>
<context>
    <name>MailListModel</name>
    <message>
        <source>folder</source>
        <translation>Folder</translation>
    </message>
</context>
<context>
    <name>MailListView</name>
    <message>
        <source>Mark Readed</source>
        <translation>Mark Read</translation>
    </message>
    <message>
        <source>Mark UnReaded</source>
        <translation>Mark Unread</translation>
    </message>
    <message>
        <source>Cancel Star</source>
        <translation>Remove Star</translation>
    </message>
    <message>
        <source>Do you want to Completely Delete?</source>
        <translation>Delete the mails completely?</translation>
    </message>
    <message>
        <source>Completely Delete</source>
        <translation>Delete Completely</translation>
    </message>
    <message>
        <source>Non Spam</source>
        <translation>Not Spam</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>completely delete</source>
        <translation>Delete Permanently</translation>
    </message>
    <message>
        <source>spam</source>
        <translation>Spam</translation>
    </message>
    <message>
        <source>move to folder</source>
        <translation>Move to Folder</translation>
    </message>
    <message>
        <source>copy to folder</source>
        <translation>Copy to Folder</translation>
    </message>
    <message>
        <source>reply</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>reply all</source>
        <translation>Reply All</translation>
    </message>
    <message>
        <source>forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>edit again</source>
        <translation>Edit Again</translation>
    </message>
    <message>
        <source>move to</source>
        <translation>Move To</translation>
    </message>
</context>
<context>
    <name>MailReader</name>
    <message>
        <source>Hide Infomation</source>
        <translation>Hide Details</translation>
    </message>
    <message>
        <source>Show Infomation</source>
        <translation>Show Details</translation>
    </message>
    <message>
        <source>keepSend</source>
        <translation>Send Anyway</translation>
    </message>
    <message>
        <source>at</source>
        <translation> sent at </translation>
    </message>
    <message>
        <source>send to </source>
        <translation> to </translation>
    </message>
    <message>
        <source>The email has been sent via mass single show separately to each recipient</source>
        <translation>This mail was sent separately to each recipient</translation>
    </message>
    <message>
        <source>This is a single show a mass E-mail, there are %1 recipient undelivered</source>
        <translation>This mail was sent separately to each recipient; %1 of them did not receive it</translation>
    </message>
    <message>
        <source>View mail source code</source>
        <translation>View the Mail&apos;s Source</translation>
    </message>
    <message>
        <source>View mail html code</source>
        <translation>View the Mail&apos;s HTML</translation>
    </message>
    <message>
        <source>detail infomation</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Please wait for downloading</source>
        <translation>Downloading, please wait</translation>
    </message>
    <message>
        <source> : </source>
        <comment>between a label of the mail header and its value</comment>
        <translation>: </translation>
    </message>
    <message>
        <source>sender</source>
        <translation>From</translation>
    </message>
    <message>
        <source>recipient</source>
        <translation>To</translation>
    </message>
    <message>
        <source>CC</source>
        <translation>Cc</translation>
    </message>
    <message>
        <source>BCC</source>
        <translation>Bcc</translation>
    </message>
    <message>
        <source>reply</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>reply all</source>
        <translation>Reply All</translation>
    </message>
    <message>
        <source>forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>edit again</source>
        <translation>Edit Again</translation>
    </message>
    <message>
        <source>write mail</source>
        <translation>Write Mail</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>MailSearchEdit</name>
    <message>
        <source>Search recive box</source>
        <translation>Search mail</translation>
    </message>
    <message>
        <source>sender</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>recipients</source>
        <translation>Recipients</translation>
    </message>
    <message>
        <source>subject</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>attachment</source>
        <translation>Attachment</translation>
    </message>
</context>
<context>
    <name>MailToolBar</name>
    <message>
        <source>Formard</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Readed/Unreaded</source>
        <translation>Un/Read</translation>
    </message>
    <message>
        <source>Target Star</source>
        <translation>Star</translation>
    </message>
    <message>
        <source>Accommodation Distribution</source>
        <translation>Mail Rules</translation>
    </message>
    <message>
        <source>Manager Rule</source>
        <translation>Manage Rules</translation>
    </message>
    <message>
        <source>Non Spam</source>
        <translation>Not Spam</translation>
    </message>
    <message>
        <source>Completely Delete</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected message? After complete delete mail will not be restored.</source>
        <translation>Delete the selected mails? Mails deleted completely cannot be restored.</translation>
    </message>
    <message>
        <source>print</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>move to folder</source>
        <translation>Move to Folder</translation>
    </message>
    <message>
        <source>copy to folder</source>
        <translation>Copy to Folder</translation>
    </message>
</context>
<context>
    <name>MailWriter</name>
    <message>
        <source>Addressee</source>
        <translation>To</translation>
    </message>
    <message>
        <source>Mass to single</source>
        <translation>Send Separately</translation>
    </message>
    <message>
        <source>Addresser :</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>Each recipient see only their E-mail address</source>
        <translation>Each recipient sees only their own address</translation>
    </message>
    <message>
        <source>Subject :</source>
        <translation>Subject:</translation>
    </message>
    <message>
        <source>Enclosure :</source>
        <translation>Attachments:</translation>
    </message>
    <message>
        <source>ccipient</source>
        <translation>cc</translation>
    </message>
    <message>
        <source>The size of attachments is voer %1,please use other way to upload.</source>
        <translation>The attachments are larger than %1: please send them another way.</translation>
    </message>
    <message>
        <source>%1 is folder,can&apos;t as enclosure.</source>
        <translation>%1 is a folder and cannot be attached.</translation>
    </message>
    <message>
        <source>%1 can&apos;t be found,can&apos;t as enclosure.</source>
        <translation>%1 cannot be found and cannot be attached.</translation>
    </message>
    <message>
        <source>at %1 save draft</source>
        <translation>Draft saved at %1</translation>
    </message>
    <message>
        <source>%1 is no exists,would you continue to send Email?</source>
        <translation>%1 does not exist. Send the mail anyway?</translation>
    </message>
    <message>
        <source>The email address is Empty</source>
        <translation>There is no recipient address</translation>
    </message>
    <message>
        <source>Enclosure</source>
        <translation>attachment</translation>
    </message>
    <message>
        <source>Subject is empty,would you continue to send ? </source>
        <translation>The subject is empty. Send the mail anyway?</translation>
    </message>
    <message>
        <source>CC</source>
        <translation>Cc</translation>
    </message>
    <message>
        <source>BCC</source>
        <translation>Bcc</translation>
    </message>
    <message>
        <source>sender</source>
        <translation>From</translation>
    </message>
    <message>
        <source>time</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>recipient</source>
        <translation>To</translation>
    </message>
    <message>
        <source>subject</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>MailWriterToolBar</name>
    <message>
        <source>Addresser</source>
        <translation>From</translation>
    </message>
    <message>
        <source>AddBCC</source>
        <translation>Add Bcc</translation>
    </message>
    <message>
        <source>Mass to single</source>
        <translation>Send Separately</translation>
    </message>
</context>
<context>
    <name>MailWriterWindow</name>
    <message>
        <source>MailWriter</source>
        <translation>Write Mail</translation>
    </message>
    <message>
        <source>-MailWriter</source>
        <translation> - Write Mail</translation>
    </message>
    <message>
        <source>The email content had changed,would you want to save?</source>
        <translation>The mail has changed. Save it?</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>NewAccountDlg</name>
    <message>
        <source>Please write current setting</source>
        <translation>Please fill in the settings</translation>
    </message>
    <message>
        <source>manual setting</source>
        <translation>Manual Setup</translation>
    </message>
    <message>
        <source>RecipientServer:</source>
        <translation>Incoming server:</translation>
    </message>
    <message>
        <source>SendingServer:</source>
        <translation>Outgoing server:</translation>
    </message>
    <message>
        <source>Please fill in an effective email account</source>
        <translation>Please enter a valid mail address</translation>
    </message>
    <message>
        <source>Port number can not be 0!</source>
        <translation>The port cannot be 0!</translation>
    </message>
    <message>
        <source>Should write recipientServer!</source>
        <translation>Please enter the incoming server!</translation>
    </message>
    <message>
        <source>Should write senderServer!</source>
        <translation>Please enter the outgoing server!</translation>
    </message>
    <message>
        <source>Check Fail!</source>
        <translation>Check failed!</translation>
    </message>
    <message>
        <source>Account create success</source>
        <translation>Account created</translation>
    </message>
    <message>
        <source>create</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>sender name:</source>
        <translation>Sender name:</translation>
    </message>
    <message>
        <source>add new account</source>
        <translation>Add New Account</translation>
    </message>
</context>
<context>
    <name>NotificationHub</name>
    <message>
        <source>Server not existent!</source>
        <translation>Server not found!</translation>
    </message>
    <message>
        <source>account not existent!</source>
        <translation>Account not found!</translation>
    </message>
    <message>
        <source>account locked!</source>
        <translation>Account locked!</translation>
    </message>
    <message>
        <source>unknown error!</source>
        <translation>Unknown error!</translation>
    </message>
    <message>
        <source>Receive mail fail</source>
        <translation>Receiving mail failed</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>offline send email</source>
        <translation>The mail could not be sent while offline: send it again once online.</translation>
    </message>
    <message>
        <source>capacity have full, should clear data</source>
        <translation>The disk is full: please free some space.</translation>
    </message>
</context>
<context>
    <name>NumberSelectionDialog</name>
    <message>
        <source>Collect Mail</source>
        <translation>Receive Mail</translation>
    </message>
    <message>
        <source>In %1,there are %2 mails not received.</source>
        <translation>In %1, %2 mails are not received yet.</translation>
    </message>
    <message>
        <source>Collect All</source>
        <translation>Receive All</translation>
    </message>
    <message>
        <source>Collect Recently</source>
        <translation>Receive the Latest</translation>
    </message>
    <message>
        <source>inline sync</source>
        <translation>Online sync</translation>
    </message>
    <message>
        <source>next step</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>In %1,there are %2 mails not sync.</source>
        <translation>In %1, %2 mails are not synchronized yet.</translation>
    </message>
    <message>
        <source>sync All</source>
        <translation>Sync All</translation>
    </message>
    <message>
        <source>sync Recently</source>
        <translation>Sync the Latest</translation>
    </message>
</context>
<context>
    <name>OldMailCollector</name>
    <message>
        <source>tip</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>Is being collected, please wait!</source>
        <translation>Receiving mail, please wait!</translation>
    </message>
</context>
<context>
    <name>RichTextEdit</name>
    <message>
        <source>font_size</source>
        <translation>Font size</translation>
    </message>
    <message>
        <source>font_color</source>
        <translation>Font colour</translation>
    </message>
    <message>
        <source>background_color</source>
        <translation>Background colour</translation>
    </message>
    <message>
        <source>UnderLine</source>
        <translation>Underline</translation>
    </message>
    <message>
        <source>StrikeOut</source>
        <translation>Strikethrough</translation>
    </message>
    <message>
        <source>bullet_List</source>
        <translation>Bullets</translation>
    </message>
    <message>
        <source>numberBulletList</source>
        <translation>Numbering</translation>
    </message>
    <message>
        <source>formatMatch</source>
        <translation>Format painter</translation>
    </message>
    <message>
        <source>insertImage</source>
        <translation>Insert image</translation>
    </message>
    <message>
        <source>insertTable</source>
        <translation>Insert table</translation>
    </message>
    <message>
        <source>insertAnchor</source>
        <translation>Insert link</translation>
    </message>
    <message>
        <source>      &amp;IndentLeft</source>
        <translation>      Decrease &amp;indent</translation>
    </message>
    <message>
        <source>      &amp;IndentRight</source>
        <translation>      I&amp;ncrease indent</translation>
    </message>
    <message>
        <source>      DecimalRight</source>
        <translation>      1) 2) 3)</translation>
    </message>
    <message>
        <source>      CNDecimal</source>
        <translation>      Chinese numbers</translation>
    </message>
    <message>
        <source>      CNDecimalBracket</source>
        <translation>      Chinese numbers in brackets</translation>
    </message>
    <message>
        <source>font</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>align</source>
        <translation>Align</translation>
    </message>
    <message>
        <source>undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>redo</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>      Decimal</source>
        <translation>      1. 2. 3.</translation>
    </message>
    <message>
        <source>      UpperAlpha</source>
        <translation>      A. B. C.</translation>
    </message>
    <message>
        <source>      LowerAlpha</source>
        <translation>      a. b. c.</translation>
    </message>
    <message>
        <source>      LowerRoman</source>
        <translation>      i. ii. iii.</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>Nimbo mailbox PC client is running, please close and then start the U disk version!</source>
        <translation>The desktop edition of Nimbo Mail is running: please close it, then start the USB-disk edition.</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>SysSettingDialog</name>
    <message>
        <source>Convention</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Convention:</source>
        <translation>General:</translation>
    </message>
    <message>
        <source>MinimzieToTray:</source>
        <translation>Minimize to tray</translation>
    </message>
    <message>
        <source>exit program:</source>
        <translation>Exit the program</translation>
    </message>
    <message>
        <source>Reroru Email Notifier:</source>
        <translation>New mail notification:</translation>
    </message>
    <message>
        <source>Popup window to remind</source>
        <translation>Show a pop-up</translation>
    </message>
    <message>
        <source>Automatic reply reference the original message</source>
        <translation>Quote the original mail in replies</translation>
    </message>
    <message>
        <source>minutes automatically save draft</source>
        <translation>minutes, save the draft automatically</translation>
    </message>
    <message>
        <source>To enable the signature</source>
        <translation>Use signatures</translation>
    </message>
    <message>
        <source>Start the password lock to lock in the client</source>
        <translation>Lock the client with a password</translation>
    </message>
    <message>
        <source>Lock code has been removed</source>
        <translation>The lock password was removed</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>Change Lock Pwd</source>
        <translation>Change Lock Password</translation>
    </message>
</context>
<context>
    <name>ToolBar</name>
    <message>
        <source>Formard</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Completely Delete</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>Readed/Unreaded</source>
        <translation>Un/Read</translation>
    </message>
    <message>
        <source>Target Star</source>
        <translation>Star</translation>
    </message>
    <message>
        <source>user setting</source>
        <translation>Add Account</translation>
    </message>
    <message>
        <source>attackment</source>
        <translation>Attachments</translation>
    </message>
    <message>
        <source>Accommodation Distribution</source>
        <translation>Mail Rules</translation>
    </message>
    <message>
        <source>Attachment Manage</source>
        <translation>Attachments</translation>
    </message>
    <message>
        <source>all mark readed</source>
        <translation>All Read</translation>
    </message>
    <message>
        <source>up down layout</source>
        <translation>Split</translation>
    </message>
    <message>
        <source>only list</source>
        <translation>List Only</translation>
    </message>
    <message>
        <source>new window open</source>
        <translation>Pop Out</translation>
    </message>
    <message>
        <source>export udisk</source>
        <translation>To USB</translation>
    </message>
    <message>
        <source>Manager Rule</source>
        <translation>Manage Rules</translation>
    </message>
    <message>
        <source>Need to exit the client to continue the process</source>
        <translation>The client must close to continue</translation>
    </message>
    <message>
        <source>Receive Mail</source>
        <translation>Get</translation>
    </message>
    <message>
        <source>Write Mail</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>account setting</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>system setting</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>check update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Offline Migration</source>
        <translation>Migrate</translation>
    </message>
    <message>
        <source>rename</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>clear folder</source>
        <translation>Clear Folder</translation>
    </message>
    <message>
        <source>import mail</source>
        <translation>Import Mail</translation>
    </message>
    <message>
        <source>export mail</source>
        <translation>Export Mail</translation>
    </message>
    <message>
        <source>about</source>
        <translation>About</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>TrayLock</name>
    <message>
        <source>Minimization</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>Lock code has been removed</source>
        <translation>The lock password was removed</translation>
    </message>
</context>
<context>
    <name>UDiskAutoLoginDialog</name>
    <message>
        <source>udisk version</source>
        <translation>(USB-disk edition)</translation>
    </message>
    <message>
        <source>release this computer</source>
        <translation>Forget This Computer</translation>
    </message>
    <message>
        <source>login</source>
        <translation>Log In</translation>
    </message>
</context>
<context>
    <name>UDiskCapacityDialog</name>
    <message>
        <source>inline sync</source>
        <translation>Online sync</translation>
    </message>
    <message>
        <source>count cloud data</source>
        <translation>Counting the mail online</translation>
    </message>
    <message>
        <source>sync data num:%1</source>
        <translation>Mails to sync: %1</translation>
    </message>
    <message>
        <source>count wrong</source>
        <translation>Counting failed</translation>
    </message>
    <message>
        <source>free sizee</source>
        <translation>Free space: </translation>
    </message>
    <message>
        <source>total size</source>
        <translation>Space needed: </translation>
    </message>
    <message>
        <source>capacity shortage</source>
        <translation>(not enough space)</translation>
    </message>
    <message>
        <source>sync now</source>
        <translation>Sync Now</translation>
    </message>
</context>
<context>
    <name>UDiskDloadCopyFile</name>
    <message>
        <source>Nimboudisk</source>
        <translation>NimboUDisk</translation>
    </message>
    <message>
        <source>ready now:</source>
        <translation>Preparing:</translation>
    </message>
    <message>
        <source>jump</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>wait up</source>
        <translation>Please wait</translation>
    </message>
    <message>
        <source>current status:(%1/%2)</source>
        <translation>Downloading mail: (%1/%2)</translation>
    </message>
    <message>
        <source>installing udisk now</source>
        <translation>Installing the USB-disk edition</translation>
    </message>
    <message>
        <source>copy yonder data</source>
        <translation>Copying the mail data</translation>
    </message>
    <message>
        <source>load security</source>
        <translation>Securing the installation</translation>
    </message>
    <message>
        <source>install finish</source>
        <translation>Installation finished</translation>
    </message>
    <message>
        <source>capacity have full, should clear data</source>
        <translation>The disk is full: please free some space.</translation>
    </message>
    <message>
        <source>certain</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NimboYonder</source>
        <translation>NimboUDisk</translation>
    </message>
    <message>
        <source>have %1 mail not download</source>
        <translation>%1 mails are not downloaded yet. Skip them?</translation>
    </message>
    <message>
        <source>finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>install failed</source>
        <translation>Installation failed</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>the disk was removed</source>
        <translation>The disk was removed</translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <translation>The disk is read-only</translation>
    </message>
</context>
<context>
    <name>UDiskInstallWget</name>
    <message>
        <source>Nimboudisk user deal</source>
        <translation>User Agreement</translation>
    </message>
    <message>
        <source>have read and agreen</source>
        <translation>I agree to the</translation>
    </message>
    <message>
        <source>are you sure quit install</source>
        <translation>Quit the installation?</translation>
    </message>
    <message>
        <source>next step</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>UDiskLoginDialog</name>
    <message>
        <source>Nimboudisk</source>
        <translation>NimboUDisk</translation>
    </message>
    <message>
        <source>remeber password</source>
        <translation>Remember this computer</translation>
    </message>
    <message>
        <source>forget password</source>
        <translation>Forgot password</translation>
    </message>
    <message>
        <source>account not existent!</source>
        <translation>Account not found!</translation>
    </message>
    <message>
        <source>passwd not empty</source>
        <translation>Please enter the password</translation>
    </message>
    <message>
        <source>reach login failed count limit</source>
        <translation>Too many wrong passwords: login is locked until </translation>
    </message>
    <message>
        <source>password is wrong%1</source>
        <translation>Wrong password, %1 attempts left</translation>
    </message>
    <message>
        <source>login</source>
        <translation>Log In</translation>
    </message>
</context>
<context>
    <name>UDiskPasswdWrongDialog</name>
    <message>
        <source>not modify password</source>
        <translation>Password not changed?</translation>
    </message>
    <message>
        <source>search password</source>
        <translation>Recover Password</translation>
    </message>
    <message>
        <source>dear user, you mail %1 password is wrong</source>
        <translation>The password of %1 may have been changed on the server: please enter it again.</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>UDiskSelectListDelegate</name>
    <message>
        <source>is login account</source>
        <translation>Login account</translation>
    </message>
    <message>
        <source>set login account</source>
        <translation>Set as login account</translation>
    </message>
</context>
<context>
    <name>UDiskSelectListModel</name>
    <message>
        <source>free capacity%1</source>
        <translation>Free %1</translation>
    </message>
    <message>
        <source>/total capacity%1</source>
        <translation> / total %1</translation>
    </message>
</context>
<context>
    <name>UDiskSelectUserList</name>
    <message>
        <source>Nimboudisk</source>
        <translation>NimboUDisk</translation>
    </message>
    <message>
        <source>select account, export 1000</source>
        <translation>The latest 1000 mails of each account</translation>
    </message>
    <message>
        <source>last step</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>mail account</source>
        <translation>Mail Account</translation>
    </message>
    <message>
        <source>install</source>
        <translation>Install</translation>
    </message>
</context>
<context>
    <name>UDiskSendAllDialog</name>
    <message>
        <source>send %1 all mail</source>
        <translation>%1 mails could not be sent. Send them all again?</translation>
    </message>
    <message>
        <source>No Remind</source>
        <translation>Do not remind me again</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>send all</source>
        <translation>Send All</translation>
    </message>
</context>
<context>
    <name>UDiskWizardSteps</name>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>now havn&apos;t Nimbo mail account</source>
        <translation>There is no Nimbo Mail account yet</translation>
    </message>
    <message>
        <source>add account</source>
        <translation>Add Account</translation>
    </message>
    <message>
        <source>current off line</source>
        <translation>You are offline</translation>
    </message>
    <message>
        <source>it&apos;s have history data, vover it?</source>
        <translation>There is earlier data. Overwrite it?</translation>
    </message>
    <message>
        <source>jump</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>cover</source>
        <translation>Overwrite</translation>
    </message>
</context>
<context>
    <name>UserSetDlg</name>
    <message>
        <source>account set</source>
        <translation>Account Settings</translation>
    </message>
    <message>
        <source>BaseSet</source>
        <translation>General</translation>
    </message>
    <message>
        <source>ServerSet</source>
        <translation>Servers</translation>
    </message>
    <message>
        <source>Auto Save to Sender Folder</source>
        <translation>Keep a copy in Sent</translation>
    </message>
    <message>
        <source>minutes Regular mail</source>
        <translation>minutes, receive mail</translation>
    </message>
    <message>
        <source>Should write recipientServer!</source>
        <translation>Please enter the incoming server!</translation>
    </message>
    <message>
        <source>Should write senderServer!</source>
        <translation>Please enter the outgoing server!</translation>
    </message>
    <message>
        <source>Should write Port!</source>
        <translation>Please enter the port!</translation>
    </message>
    <message>
        <source>Port number can not be 0!</source>
        <translation>The port cannot be 0!</translation>
    </message>
    <message>
        <source>Should write the minutes between receptions!</source>
        <translation>Please enter the minutes between two receipts!</translation>
    </message>
    <message>
        <source>mail account:</source>
        <translation>Mail account:</translation>
    </message>
    <message>
        <source>password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>display name:</source>
        <translation>Display name:</translation>
    </message>
    <message>
        <source>sender name:</source>
        <translation>Sender name:</translation>
    </message>
    <message>
        <source>add new account</source>
        <translation>Add New Account</translation>
    </message>
</context>
<context>
    <name>WorkTitleBar</name>
    <message>
        <source>work</source>
        <translation>tasks</translation>
    </message>
    <message>
        <source>finished</source>
        <translation>finished </translation>
    </message>
    <message>
        <source>num</source>
        <translation> </translation>
    </message>
    <message>
        <source>fail</source>
        <translation>failed </translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>cancelled </translation>
    </message>
</context>
</TS>
