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
    <name>MailFolder</name>
    <message><source>New folder</source><translation>新建文件夹</translation></message>
    <message><source>Rename</source><translation>重命名</translation></message>
    <message><source>Delete</source><translation>删除</translation></message>
    <message><source>Mark all readed</source><translation>全部标为已读</translation></message>
    <message><source>Clear folder</source><translation>清空文件夹</translation></message>
    <message><source>Import mail</source><translation>导入邮件</translation></message>
    <message><source>Spam</source><translation>垃圾邮件</translation></message>
    <message><source>Non Spam</source><translation>非垃圾邮件</translation></message>
    <message><source>receive mail</source><translation>收取邮件</translation></message>
    <message><source>account setting</source><translation>账户设置</translation></message>
    <message><source>tip</source><translation>提示</translation></message>
    <message><source>Please enter the name of the new folder.</source><translation>请输入新文件夹的名称。</translation></message>
    <message><source>Please enter the name of the folder.</source><translation>请输入文件夹的名称。</translation></message>
    <message><source>Could not delete the folder that included sub folders.</source><translation>不能删除包含子文件夹的文件夹。</translation></message>
    <message><source>Please delete the folder in the mail first, then delete this folder.</source><translation>请先删除文件夹中的邮件，再删除此文件夹。</translation></message>
    <message><source>Are you sure you want to completely delete all the mails in this folder?</source><translation>确定要彻底删除此文件夹中的全部邮件吗？</translation></message>
    <message><source>Are you sure you want to delete all the mails in this folder?</source><translation>确定要删除此文件夹中的全部邮件吗？</translation></message>
    <message><source>Mails will be moved to deleted folder.</source><translation>邮件将被移到已删除文件夹。</translation></message>
    <message><source>Select one or more files to import</source><translation>选择要导入的一个或多个文件</translation></message>
</context>
<context>
    <name>FileDialog</name>
    <message><source>New Folder</source><translation>新建文件夹</translation></message>
    <message><source>Select Folder</source><translation>选择文件夹</translation></message>
    <message><source>Copy Mail</source><translation>复制邮件</translation></message>
    <message><source>Move Mail</source><translation>移动邮件</translation></message>
    <message><source>Rename Folder</source><translation>重命名文件夹</translation></message>
    <message><source>Select Parent Mail Folder:</source><translation>选择上级文件夹：</translation></message>
    <message><source>Select Mail Folder:</source><translation>选择文件夹：</translation></message>
    <message><source>Select Copy Mail Folder:</source><translation>选择复制到的文件夹：</translation></message>
    <message><source>Select Move Dest Mail Folder:</source><translation>选择移动到的文件夹：</translation></message>
    <message><source>New Mail Folder Name:</source><translation>文件夹名称：</translation></message>
</context>
<context>
    <name>DeleteDialog</name>
    <message><source>tip</source><translation>提示</translation></message>
    <message><source>Do you want to Delete </source><translation>是否删除 </translation></message>
    <message><source>and its child folder)?</source><translation>及其子文件夹？</translation></message>
    <message><source>Its mail will:</source><translation>其中的邮件：</translation></message>
    <message><source>Move to Inbox</source><translation>移到收件箱</translation></message>
    <message><source>Delete together</source><translation>一并删除</translation></message>
</context>
</TS>
