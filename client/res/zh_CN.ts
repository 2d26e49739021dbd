<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message><source>Show Main Window</source><translation>显示主窗口</translation></message>
    <message><source>Minimization</source><translation>最小化</translation></message>
    <message><source>Lock Client</source><translation>锁定客户端</translation></message>
    <message><source>Unlock Password</source><translation>解锁密码</translation></message>
    <message><source>Quit</source><translation>退出</translation></message>
    <message><source>tips</source><translation>提示</translation></message>
    <message><source>tip</source><translation>提示</translation></message>
    <message><source>Lock code has been removed</source><translation>锁定密码已清除</translation></message>
    <message><source>Is being collected, please wait!</source><translation>正在收取，请稍候！</translation></message>
    <message><source>Receive mail fail</source><translation>收取邮件失败</translation></message>
    <message><source>Server not existent!</source><translation>服务器不存在！</translation></message>
    <message><source>Timeout!</source><translation>超时！</translation></message>
    <message><source>Server error!</source><translation>服务器错误！</translation></message>
    <message><source>account not existent!</source><translation>账户不存在！</translation></message>
    <message><source>account locked!</source><translation>账户被锁定！</translation></message>
    <message><source>unknown error!</source><translation>未知错误！</translation></message>
    <message><source>You chose </source><translation>您选择了 </translation></message>
    <message><source> mails, a total of </source><translation> 封邮件，共 </translation></message>
    <message><source>.</source><translation>。</translation></message>
</context>
<context>
    <name>NumberSelectionDialog</name>
    <message><source>Collect Mail</source><translation>收取邮件</translation></message>
    <message><source>In %1,there are %2 mails not received.</source><translation>%1 中有 %2 封邮件未收取。</translation></message>
    <message><source>Collect All</source><translation>全部收取</translation></message>
    <message><source>Collect Recently</source><translation>收取最近</translation></message>
    <message><source>mails</source><translation>封</translation></message>
</context>
<context>
    <name>AddressBar</name>
    <message><source>Cut</source><translation>剪切</translation></message>
    <message><source>Copy</source><translation>复制</translation></message>
    <message><source>Paste</source><translation>粘贴</translation></message>
    <message><source>Delete</source><translation>删除</translation></message>
    <message><source>SelectAll</source><translation>全选</translation></message>
</context>
<context>
    <name>AddressLineEdit</name>
    <message><source>Cut</source><translation>剪切</translation></message>
    <message><source>Copy</source><translation>复制</translation></message>
    <message><source>Paste</source><translation>粘贴</translation></message>
    <message><source>Delete</source><translation>删除</translation></message>
    <message><source>SelectAll</source><translation>全选</translation></message>
</context>
<context>
    <name>CustomTextEdit</name>
    <message><source>Cut</source><translation>剪切</translation></message>
    <message><source>Copy</source><translation>复制</translation></message>
    <message><source>Paste</source><translation>粘贴</translation></message>
    <message><source>Delete</source><translation>删除</translation></message>
    <message><source>SelectAll</source><translation>全选</translation></message>
</context>
<context>
    <name>AddressListModel</name>
    <message><source>&lt;</source><translation>&lt;</translation></message>
    <message><source>&gt;</source><translation>&gt;</translation></message>
</context>
<context>
    <name>MailListModel</name>
    <message><source>Sender</source><translation>发件人</translation></message>
    <message><source>Recipients</source><translation>收件人</translation></message>
    <message><source>Subject</source><translation>主题</translation></message>
    <message><source>Time</source><translation>时间</translation></message>
    <message><source>Size</source><translation>大小</translation></message>
    <message><source>folder</source><translation>文件夹</translation></message>
</context>
<context>
    <name>MailWriter</name>
    <message><source>Send</source><translation>发送</translation></message>
    <message><source>Addressee</source><translation>收件人</translation></message>
    <message><source>CC</source><translation>抄送</translation></message>
    <message><source>BCC</source><translation>密送</translation></message>
    <message><source>Mass to single</source><translation>群发单显</translation></message>
    <message><source>Addresser :</source><translation>发件人：</translation></message>
    <message><source>Each recipient see only their E-mail address</source><translation>每位收件人只能看到自己的地址</translation></message>
    <message><source>Subject :</source><translation>主　题：</translation></message>
    <message><source>Enclosure :</source><translation>附　件：</translation></message>
    <message><source>&lt;div style =&quot;color:#333333; font-Size:12pt;font-family:Microsoft YaHei;&quot;&gt;</source><translation>&lt;div style =&quot;color:#333333; font-Size:12pt;font-family:Microsoft YaHei;&quot;&gt;</translation></message>
    <message><source>&lt;/div&gt;</source><translation>&lt;/div&gt;</translation></message>
    <message><source>sender</source><translation>发件人</translation></message>
    <message><source>time</source><translation>时间</translation></message>
    <message><source>recipient</source><translation>收件人</translation></message>
    <message><source>ccipient</source><translation>抄送人</translation></message>
    <message><source>subject</source><translation>主题</translation></message>
    <message><source>Re:</source><translation>回复:</translation></message>
    <message><source>Fw:</source><translation>转发:</translation></message>
    <message><source>&lt;</source><translation>&lt;</translation></message>
    <message><source>&gt;</source><translation>&gt;</translation></message>
    <message><source>tips</source><translation>提示</translation></message>
    <message><source>The content of the mail could not be loaded. It cannot be saved or sent until it is; please try again later.</source><translation>邮件内容未能加载，加载完成前不能保存或发送，请稍后再试。</translation></message>
    <message><source>The content of the mail is still loading, please wait.</source><translation>邮件内容正在加载，请稍候。</translation></message>
    <message><source>The size of attachments is voer %1,please use other way to upload.</source><translation>附件总大小超过 %1，请使用其他方式上传。</translation></message>
    <message><source>%1 is folder,can't as enclosure.</source><translation>%1 是文件夹，不能作为附件。</translation></message>
    <message><source>%1 can't be found,can't as enclosure.</source><translation>找不到 %1，不能作为附件。</translation></message>
    <message><source>(a link that is no local file)</source><translation>（不是本地文件的链接）</translation></message>
    <message><source>The draft could not be saved.</source><translation>草稿保存失败。</translation></message>
    <message><source>at %1 save draft</source><translation>于 %1 保存草稿</translation></message>
    <message><source>The email address you entered is incorrect</source><translation>您输入的邮件地址不正确</translation></message>
    <message><source>%1 is no exists,would you continue to send Email?</source><translation>%1 不存在，是否继续发送邮件？</translation></message>
    <message><source>The email address is Empty</source><translation>收件人地址为空</translation></message>
    <message><source>The mail could not be sent, please try again.</source><translation>邮件未能发送，请重试。</translation></message>
    <message><source>Enclosure</source><translation>附件</translation></message>
    <message><source>Your mail mentioned in the attachment,
 but you didn't add attachments. 
 Would you continue to send ? </source><translation>您的邮件中提到了附件，
 但您没有添加附件。
 是否继续发送？</translation></message>
    <message><source>Subject is empty,would you continue to send ? </source><translation>主题为空，是否继续发送？</translation></message>
</context>
<context>
    <name>MailWriterToolBar</name>
    <message><source>Save As Draft</source><translation>存草稿</translation></message>
    <message><source>Add Attachment</source><translation>添加附件</translation></message>
    <message><source>Addresser</source><translation>发件人</translation></message>
    <message><source>AddBCC</source><translation>添加密送</translation></message>
    <message><source>Contacts</source><translation>通讯录</translation></message>
    <message><source>Mass to single</source><translation>群发单显</translation></message>
</context>
<context>
    <name>MailWriterWindow</name>
    <message><source>MailWriter</source><translation>写信</translation></message>
    <message><source>-MailWriter</source><translation>-写信</translation></message>
    <message><source>tips</source><translation>提示</translation></message>
    <message><source>The email content had changed,would you want to save?</source><translation>邮件内容已修改，是否保存？</translation></message>
</context>
<context>
    <name>AttachmentEdit</name>
    <message><source>Open</source><translation>打开</translation></message>
    <message><source>Rename</source><translation>重命名</translation></message>
    <message><source>Delete</source><translation>删除</translation></message>
    <message><source>SelectAll</source><translation>全选</translation></message>
</context>
<context>
    <name>ConfirmSendEmailDialog</name>
    <message><source>tips</source><translation>提示</translation></message>
    <message><source>You enter Ctrl+Enter key,are you sure to send this email immediately? </source><translation>您按下了 Ctrl+Enter 键，确定要立即发送这封邮件吗？ </translation></message>
    <message><source>Not prompted again</source><translation>不再提示</translation></message>
    <message><source>The following the recipient may be in the office area, will not receive the email, whether to continue to send?</source><translation>以下收件人可能处于办公区域，将收不到邮件，是否继续发送？</translation></message>
    <message><source>You are advised to office in the area to try to use network mailbox</source><translation>建议办公区域内的用户尝试使用网络邮箱</translation></message>
    <message><source>proceed to send</source><translation>继续发送</translation></message>
</context>
<context>
    <name>ConfirmEncrptyDialog</name>
    <message><source>tips</source><translation>提示</translation></message>
    <message><source>The message contains sensitive information, you can delete the classified information to send or encryption to send</source><translation>邮件含有敏感信息，您可以删除敏感信息后发送，或加密发送</translation></message>
    <message><source>Delete the classified information</source><translation>删除敏感信息</translation></message>
    <message><source>Secure Mail</source><translation>加密发送</translation></message>
</context>
<context>
    <name>InputEncrptyPwdDlg</name>
    <message><source>Email encrypt</source><translation>邮件加密</translation></message>
    <message><source>The recipient, enter the following password to check email:</source><translation>收件人输入以下密码即可查看邮件：</translation></message>
</context>
<context>
    <name>WSelectContactDialog</name>
    <message><source>Select Contacts</source><translation>选择联系人</translation></message>
    <message><source>Search contacts</source><translation>搜索联系人</translation></message>
    <message><source>Addressee</source><translation>收件人</translation></message>
    <message><source>CC</source><translation>抄送</translation></message>
    <message><source>BCC</source><translation>密送</translation></message>
</context>
<context>
    <name>QWebViewEdit</name>
    <message><source>Cut</source><translation>剪切</translation></message>
    <message><source>Copy</source><translation>复制</translation></message>
    <message><source>Paste</source><translation>粘贴</translation></message>
    <message><source>SelectAll</source><translation>全选</translation></message>
</context>
</TS>
