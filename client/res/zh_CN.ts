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
    <name>UDiskInstallWget</name>
    <message><source>Nimboudisk user deal</source><translation>《Nimbo U盘版用户协议》</translation></message>
    <message><source>cancel</source><translation>取消</translation></message>
    <message><source>next step</source><translation>下一步</translation></message>
    <message><source>have read and agreen</source><translation>我已阅读并同意</translation></message>
    <message><source>NimboUDisk</source><translation>Nimbo U盘版</translation></message>
    <message><source>are you sure quit install</source><translation>确定要退出安装吗？</translation></message>
</context>
<context>
    <name>DetectionDevicesWget</name>
    <message><source>Nimboudisk</source><translation>Nimbo U盘版</translation></message>
    <message><source>redetection</source><translation>重新检测</translation></message>
    <message><source>last step</source><translation>上一步</translation></message>
    <message><source>next step</source><translation>下一步</translation></message>
    <message><source>No device, please reDetection</source><translation>未检测到U盘，请插入后重新检测</translation></message>
    <message><source>please select device</source><translation>请选择安装的U盘</translation></message>
</context>
<context>
    <name>UDiskSelectListModel</name>
    <message><source>free capacity%1</source><translation>可用 %1</translation></message>
    <message><source>/total capacity%1</source><translation>共 %1</translation></message>
</context>
<context>
    <name>UDiskSelectListDelegate</name>
    <message><source>is login account</source><translation>登录账号</translation></message>
    <message><source>set login account</source><translation>设为登录账号</translation></message>
</context>
<context>
    <name>UDiskSelectUserList</name>
    <message><source>Nimboudisk</source><translation>Nimbo U盘版</translation></message>
    <message><source>select account, export 1000</source><translation>选择账号，每个账号导出最近1000封邮件</translation></message>
    <message><source>mail account</source><translation>邮箱账号</translation></message>
    <message><source>last step</source><translation>上一步</translation></message>
    <message><source>install</source><translation>安装</translation></message>
</context>
<context>
    <name>UDiskDloadCopyFile</name>
    <message><source>Nimboudisk</source><translation>Nimbo U盘版</translation></message>
    <message><source>ready now:</source><translation>正在准备：</translation></message>
    <message><source>current status:(%1/%2)</source><translation>正在下载邮件：(%1/%2)</translation></message>
    <message><source>installing udisk now</source><translation>正在安装U盘版</translation></message>
    <message><source>copy yonder data</source><translation>正在复制邮件数据</translation></message>
    <message><source>load security</source><translation>正在进行安全加载</translation></message>
    <message><source>install finish</source><translation>安装完成</translation></message>
    <message><source>finish</source><translation>完成</translation></message>
    <message><source>install failed</source><translation>安装失败</translation></message>
    <message><source>certain</source><translation>确定</translation></message>
    <message><source>jump</source><translation>跳过</translation></message>
    <message><source>wait up</source><translation>请稍候</translation></message>
    <message><source>the disk is full</source><translation>U盘空间已满</translation></message>
    <message><source>the disk was removed</source><translation>U盘已拔出</translation></message>
    <message><source>the disk is read-only</source><translation>U盘为只读</translation></message>
    <message><source>capacity have full, should clear data</source><translation>U盘空间不足，请清理数据</translation></message>
    <message><source>NimboYonder</source><translation>Nimbo U盘版</translation></message>
    <message><source>have %1 mail not download</source><translation>还有 %1 封邮件未下载，确定跳过吗？</translation></message>
</context>
</TS>
