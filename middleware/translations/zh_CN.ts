<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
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
</TS>
