<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>AccountMgr</name>
    <message>
        <source>The domain name cannot be resolved</source>
        <translation>域名无法解析</translation>
    </message>
    <message>
        <source>Timed out</source>
        <translation>超时错误</translation>
    </message>
    <message>
        <source>Wrong user name or password</source>
        <translation>用户名或密码错误</translation>
    </message>
    <message>
        <source>Login failed</source>
        <translation>登录失败</translation>
    </message>
    <message>
        <source>The user does not exist or the password is wrong</source>
        <translation>用户名不存在或密码错误</translation>
    </message>
</context>
<context>
    <name>CSendMail</name>
    <message>
        <source>byte</source>
        <translation>字节</translation>
    </message>
    <message>
        <source>Waiting for the start of the task, please wait...</source>
        <translation>等待任务开始，请稍候...</translation>
    </message>
    <message>
        <source>You canceled the task.</source>
        <translation>您已取消任务。</translation>
    </message>
    <message>
        <source>Encrypting email, please wait...</source>
        <translation>正在加密邮件，请稍候...</translation>
    </message>
    <message>
        <source>Encrypting email failed.</source>
        <translation>加密邮件失败。</translation>
    </message>
</context>
<context>
    <name>FilterRuleData</name>
    <message>
        <source>%1 and others</source>
        <translation>%1等</translation>
    </message>
    <message>
        <source>When a mail arrives, if </source>
        <translation>如果邮件到达时,如果</translation>
    </message>
    <message>
        <source>the sender contains %1</source>
        <translation>发件人包含%1</translation>
    </message>
    <message>
        <source>a recipient contains %1</source>
        <translation>收件人包含%1</translation>
    </message>
    <message>
        <source>the mail is smaller than %1KB</source>
        <translation>邮件大小小于%1KB</translation>
    </message>
    <message>
        <source>the mail is larger than %1KB</source>
        <translation>邮件大小大于%1KB</translation>
    </message>
    <message>
        <source>the subject contains %1</source>
        <translation>标题包含%1</translation>
    </message>
    <message>
        <source>then delete it</source>
        <translation>则 直接删除</translation>
    </message>
    <message>
        <source>then move it to the folder %1</source>
        <translation>则 放入%1文件夹</translation>
    </message>
</context>
<context>
    <name>ICalendar</name>
    <message>
        <source>Local calendars</source>
        <translation>本地日历</translation>
    </message>
    <message>
        <source>My calendar</source>
        <translation>我的日历</translation>
    </message>
</context>
<context>
    <name>IGroupFolderInfo</name>
    <message>
        <source>Local address book</source>
        <translation>本地通讯录</translation>
    </message>
    <message>
        <source>No group</source>
        <translation>未分组</translation>
    </message>
</context>
<context>
    <name>IMailFolder</name>
    <message>
        <source>package</source>
        <translation>封</translation>
    </message>
    <message>
        <source>Resource Out</source>
        <translation>资源不足</translation>
    </message>
    <message>
        <source>Couldn&apos;t delete folder: </source>
        <translation>无法删除文件夹：</translation>
    </message>
    <message>
        <source>Not a user folder</source>
        <translation>不是用户文件夹</translation>
    </message>
    <message>
        <source>Folder Not Empty</source>
        <translation>文件夹不为空</translation>
    </message>
    <message>
        <source>Create Folder Succeed</source>
        <translation>创建文件夹成功</translation>
    </message>
    <message>
        <source>Delete Folder Succeed</source>
        <translation>删除文件夹成功</translation>
    </message>
    <message>
        <source>Rename Folder Succeed</source>
        <translation>重命名文件夹成功</translation>
    </message>
    <message>
        <source>Couldn&apos;t create folder in the mail store</source>
        <translation>无法在本地邮件库中创建文件夹</translation>
    </message>
    <message>
        <source>Couldn&apos;t delete folder in the mail store</source>
        <translation>无法在本地邮件库中删除文件夹</translation>
    </message>
    <message>
        <source>Couldn&apos;t rename folder in the mail store</source>
        <translation>无法在本地邮件库中重命名文件夹</translation>
    </message>
    <message>
        <source>Internal Error</source>
        <translation>内部错误</translation>
    </message>
    <message>
        <source>Couldn&apos;t connect to server</source>
        <translation>无法连接服务器</translation>
    </message>
    <message>
        <source>Couldn&apos;t login to server</source>
        <translation>无法登录服务器</translation>
    </message>
    <message>
        <source>Couldn&apos;t create folder on server: </source>
        <translation>无法在服务器上创建文件夹：</translation>
    </message>
    <message>
        <source>Folder already exist</source>
        <translation>文件夹已存在</translation>
    </message>
    <message>
        <source>Couldn&apos;t delete folder on server: </source>
        <translation>无法删除服务器上的文件夹：</translation>
    </message>
    <message>
        <source>Couldn&apos;t rename folder on server: </source>
        <translation>无法重命名服务器上的文件夹：</translation>
    </message>
    <message>
        <source>Inbox</source>
        <translation>收件箱</translation>
    </message>
    <message>
        <source>Drafts</source>
        <translation>草稿箱</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>已发送</translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation>已删除</translation>
    </message>
    <message>
        <source>Spam</source>
        <translation>垃圾邮件</translation>
    </message>
</context>
<context>
    <name>IMailList</name>
    <message>
        <source>Read</source>
        <translation>已读</translation>
    </message>
    <message>
        <source>Unread</source>
        <translation>未读</translation>
    </message>
    <message>
        <source>With attachments</source>
        <translation>有附件</translation>
    </message>
    <message>
        <source>Without attachments</source>
        <translation>无附件</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>星期一</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>星期二</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>星期三</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>星期四</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>星期五</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>今天</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>昨天</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>上周</translation>
    </message>
    <message>
        <source>This month</source>
        <translation>本月</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>上个月</translation>
    </message>
    <message>
        <source>Earlier</source>
        <translation>更早</translation>
    </message>
    <message>
        <source>Tiny (&lt;25K)</source>
        <translation>微小(&lt;25K)</translation>
    </message>
    <message>
        <source>Small (25K - 100K)</source>
        <translation>小(25K - 100K)</translation>
    </message>
    <message>
        <source>Medium (100K - 500K)</source>
        <translation>中(100K - 500K)</translation>
    </message>
    <message>
        <source>Large (500K - 1M)</source>
        <translation>大(500K - 1M)</translation>
    </message>
    <message>
        <source>Very large (1M - 5M)</source>
        <translation>很大(1M - 5M)</translation>
    </message>
    <message>
        <source>Huge (&gt;5M)</source>
        <translation>巨大(&gt;5M)</translation>
    </message>
</context>
<context>
    <name>IMailSender</name>
    <message>
        <source>The mail was not sent: its attachment &quot;%1&quot; cannot be read.</source>
        <translation>邮件未发送：无法读取附件“%1”。</translation>
    </message>
    <message>
        <source>The mail was not sent: the picture &quot;%1&quot; in it cannot be found. Insert the picture again or take it out, then send the mail again.</source>
        <translation>邮件未发送：找不到邮件中的图片“%1”。请重新插入该图片或将其删除，然后再发送邮件。</translation>
    </message>
</context>
<context>
    <name>IPOPReceiver</name>
    <message>
        <source>Waiting for the start of the task, please wait...</source>
        <translation>等待任务开始，请稍候...</translation>
    </message>
    <message>
        <source>The server closed the connection</source>
        <translation>远端强制关闭一个现有连接</translation>
    </message>
    <message>
        <source>Wrong server address</source>
        <translation>URL地址错误</translation>
    </message>
    <message>
        <source>The server address does not match the mail address</source>
        <translation>URL地址与邮件地址不匹配</translation>
    </message>
    <message>
        <source>Logging out failed: please check the network connection</source>
        <translation>注销失败，请检查网络连接</translation>
    </message>
    <message>
        <source>Reading the list of mails failed</source>
        <translation>获取邮件列表信息失败</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>任务取消操作成功</translation>
    </message>
    <message>
        <source>Receiving mail, please wait...</source>
        <translation>正在收信，请稍候...</translation>
    </message>
    <message>
        <source>The list of mails is read</source>
        <translation>下载解析邮件列表完毕</translation>
    </message>
    <message>
        <source>Downloading the list of mails, please wait...</source>
        <translation>正在下载邮件列表，请稍候...</translation>
    </message>
    <message>
        <source>Reading the list of mails, please wait...</source>
        <translation>正在解析邮件列表，请稍候....</translation>
    </message>
    <message>
        <source>Mail received</source>
        <translation>收信完毕</translation>
    </message>
    <message>
        <source>Mail received, %1 not received yet</source>
        <translation>收信完毕,剩下%1封邮件未收取</translation>
    </message>
</context>
<context>
    <name>IWork</name>
    <message>
        <source>error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Checking Cloud Status Now</source>
        <translation>正在检查云端状态</translation>
    </message>
    <message>
        <source>Sync Old Email Now</source>
        <translation>正在同步历史邮件</translation>
    </message>
    <message>
        <source>update flag for emails now</source>
        <translation>正在更新邮件标记</translation>
    </message>
    <message>
        <source>moving emails now</source>
        <translation>正在移动邮件</translation>
    </message>
    <message>
        <source>uploading emails now</source>
        <translation>正在上传邮件</translation>
    </message>
    <message>
        <source>importing emails now</source>
        <translation>正在导入邮件</translation>
    </message>
    <message>
        <source>Password Error!Please change your password</source>
        <translation>密码错误！请修改密码</translation>
    </message>
    <message>
        <source>Account Locked</source>
        <translation>账户已锁定</translation>
    </message>
    <message>
        <source>mail send error</source>
        <translation>邮件发送失败</translation>
    </message>
    <message>
        <source>mail send success</source>
        <translation>邮件发送成功</translation>
    </message>
    <message>
        <source>Receiving mail</source>
        <translation>正在收取邮件</translation>
    </message>
    <message>
        <source>Synchronizing %1</source>
        <translation>正在同步%1</translation>
    </message>
    <message>
        <source>Checking for new mail</source>
        <translation>正在检查新邮件</translation>
    </message>
    <message>
        <source>Receiving &quot;%1&quot;</source>
        <translation>正在收取&quot;%1&quot;</translation>
    </message>
    <message>
        <source>Receiving failed: please check your settings and the network</source>
        <translation>收取邮件出现错误，请检查您的设置和网络</translation>
    </message>
    <message>
        <source>Importing mail</source>
        <translation>正在导入邮件</translation>
    </message>
    <message>
        <source>Please check the mail you chose to import</source>
        <translation>请检查您选择导入的邮件</translation>
    </message>
    <message>
        <source>Exporting mail</source>
        <translation>正在导出邮件</translation>
    </message>
    <message>
        <source>Please check the mail you chose to export</source>
        <translation>请检查您选择导出的邮件</translation>
    </message>
    <message>
        <source>Sending mail %1 of %2</source>
        <translation>正在发送第%1封邮件,共%2封</translation>
    </message>
    <message>
        <source>Changes not made on the server, as the mail is no longer there: %1</source>
        <translation>因邮件已不在服务器上而未执行的更改：%1 项</translation>
    </message>
    <message>
        <source>Changes not yet made on the server (tried again at the next receive): %1</source>
        <translation>尚未在服务器上执行的更改（下次收信时重试）：%1 项</translation>
    </message>
</context>
<context>
    <name>ImportOldVersionMailThread</name>
    <message>
        <source>import mail sum count</source>
        <translation>导入邮件总数</translation>
    </message>
    <message>
        <source>import fail count</source>
        <translation>导入失败邮件数</translation>
    </message>
    <message>
        <source>The folder of the older version was not found</source>
        <translation>没有找到安装旧版的目录</translation>
    </message>
    <message>
        <source>prefs.js was not found: the older version&apos;s files are incomplete</source>
        <translation>没有找到 prefs.js 文件，系统文件不全</translation>
    </message>
    <message>
        <source>Importing %1 %2/%3</source>
        <translation>导入 %1 %2/%3</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>rosterName</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>rosterEmail</source>
        <translation>邮件地址</translation>
    </message>
    <message>
        <source>rosterEmail2</source>
        <translation>邮件地址2</translation>
    </message>
    <message>
        <source>rosterEmail3</source>
        <translation>邮件地址3</translation>
    </message>
    <message>
        <source>rosterPhoneNum</source>
        <translation>手机号码</translation>
    </message>
    <message>
        <source>rosterPhoneNum2</source>
        <translation>手机号码2</translation>
    </message>
    <message>
        <source>rosterPhoneNum3</source>
        <translation>手机号码3</translation>
    </message>
    <message>
        <source>rosterTelNo</source>
        <translation>固定电话</translation>
    </message>
    <message>
        <source>rosterTelNo2</source>
        <translation>固定电话2</translation>
    </message>
    <message>
        <source>rosterTelNo3</source>
        <translation>固定电话3</translation>
    </message>
    <message>
        <source>rosterDpm_Job</source>
        <translation>职位/部门</translation>
    </message>
    <message>
        <source>rosterFax</source>
        <translation>传真</translation>
    </message>
    <message>
        <source>rosterMark</source>
        <translation>备注</translation>
    </message>
    <message>
        <source>rosterCompanyName</source>
        <translation>公司名称</translation>
    </message>
    <message>
        <source>rosterCompanyAdd</source>
        <translation>公司地址</translation>
    </message>
    <message>
        <source>rostrSex</source>
        <translation>性别</translation>
    </message>
    <message>
        <source>rosterBirthday</source>
        <translation>生日</translation>
    </message>
    <message>
        <source>QQ</source>
        <translation>qq</translation>
    </message>
    <message>
        <source>rosterBlogNo</source>
        <translation>微博</translation>
    </message>
    <message>
        <source>rosterHomeAddress</source>
        <translation>家庭地址</translation>
    </message>
    <message>
        <source>package</source>
        <translation>封</translation>
    </message>
</context>
<context>
    <name>Session</name>
    <message>
        <source>Timeout</source>
        <translation>超时</translation>
    </message>
</context>
<context>
    <name>UDiskMail</name>
    <message>
        <source>Removable disk</source>
        <translation>可移动磁盘</translation>
    </message>
</context>
</TS>
