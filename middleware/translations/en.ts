<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>IMailFolder</name>
    <message>
        <source>Create Folder Succeed</source>
        <translation>Folder created</translation>
    </message>
    <message>
        <source>Delete Folder Succeed</source>
        <translation>Folder deleted</translation>
    </message>
    <message>
        <source>Rename Folder Succeed</source>
        <translation>Folder renamed</translation>
    </message>
    <message>
        <source>Folder already exist</source>
        <translation>Folder exists already</translation>
    </message>
    <message>
        <source>Resource Out</source>
        <translation>Out of resources</translation>
    </message>
</context>
<context>
    <name>IWork</name>
    <message>
        <source>Checking Cloud Status Now</source>
        <translation>Checking the mail online</translation>
    </message>
    <message>
        <source>Sync Old Email Now</source>
        <translation>Synchronizing older mail</translation>
    </message>
    <message>
        <source>update flag for emails now</source>
        <translation>Updating mail flags</translation>
    </message>
    <message>
        <source>moving emails now</source>
        <translation>Moving mail</translation>
    </message>
    <message>
        <source>uploading emails now</source>
        <translation>Uploading mail</translation>
    </message>
    <message>
        <source>importing emails now</source>
        <translation>Importing mail</translation>
    </message>
    <message>
        <source>Password Error!Please change your password</source>
        <translation>Wrong password! Please change your password</translation>
    </message>
    <message>
        <source>mail send error</source>
        <translation>Sending failed</translation>
    </message>
    <message>
        <source>mail send success</source>
        <translation>Mail sent</translation>
    </message>
    <message>
        <source>error</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>ImportOldVersionMailThread</name>
    <message>
        <source>import mail sum count</source>
        <translation>Mails imported</translation>
    </message>
    <message>
        <source>import fail count</source>
        <translation>Mails not imported</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>rosterName</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>rosterEmail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>rosterEmail2</source>
        <translation>E-mail 2</translation>
    </message>
    <message>
        <source>rosterEmail3</source>
        <translation>E-mail 3</translation>
    </message>
    <message>
        <source>rosterPhoneNum</source>
        <translation>Mobile</translation>
    </message>
    <message>
        <source>rosterPhoneNum2</source>
        <translation>Mobile 2</translation>
    </message>
    <message>
        <source>rosterPhoneNum3</source>
        <translation>Mobile 3</translation>
    </message>
    <message>
        <source>rosterTelNo</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>rosterTelNo2</source>
        <translation>Phone 2</translation>
    </message>
    <message>
        <source>rosterTelNo3</source>
        <translation>Phone 3</translation>
    </message>
    <message>
        <source>rosterDpm_Job</source>
        <translation>Job/Department</translation>
    </message>
    <message>
        <source>rosterFax</source>
        <translation>Fax</translation>
    </message>
    <message>
        <source>rosterMark</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>rosterCompanyName</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>rosterCompanyAdd</source>
        <translation>Company address</translation>
    </message>
    <message>
        <source>rostrSex</source>
        <translation>Gender</translation>
    </message>
    <message>
        <source>rosterBirthday</source>
        <translation>Birthday</translation>
    </message>
    <message>
        <source>rosterBlogNo</source>
        <translation>Weibo</translation>
    </message>
    <message>
        <source>rosterHomeAddress</source>
        <translation>Home address</translation>
    </message>
</context>
</TS>
