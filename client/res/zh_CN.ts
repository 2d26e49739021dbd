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
    <name>MailListModel</name>
    <message><source>Sender</source><translation>发件人</translation></message>
    <message><source>Recipients</source><translation>收件人</translation></message>
    <message><source>Subject</source><translation>主题</translation></message>
    <message><source>Time</source><translation>时间</translation></message>
    <message><source>Size</source><translation>大小</translation></message>
    <message><source>folder</source><translation>文件夹</translation></message>
</context>
<context>
    <name>MailListView</name>
    <message><source>delete</source><translation>删除</translation></message>
    <message><source>completely delete</source><translation>彻底删除</translation></message>
    <message><source>spam</source><translation>垃圾邮件</translation></message>
    <message><source>Spam</source><translation>垃圾邮件</translation></message>
    <message><source>Non Spam</source><translation>非垃圾邮件</translation></message>
    <message><source>move to folder</source><translation>移动到文件夹</translation></message>
    <message><source>copy to folder</source><translation>复制到文件夹</translation></message>
    <message><source>Create Distribution Rule</source><translation>创建分拣规则</translation></message>
    <message><source>Export mail</source><translation>导出邮件</translation></message>
    <message><source>Mark Readed</source><translation>标记为已读</translation></message>
    <message><source>Mark UnReaded</source><translation>标记为未读</translation></message>
    <message><source>Mark Star</source><translation>标记星标</translation></message>
    <message><source>Cancel Star</source><translation>取消星标</translation></message>
    <message><source>Completely Delete</source><translation>彻底删除</translation></message>
    <message><source>Do you want to Completely Delete?</source><translation>确定要彻底删除吗？</translation></message>
    <message><source>Open Directory</source><translation>选择文件夹</translation></message>
    <message><source>reply</source><translation>回复</translation></message>
    <message><source>reply all</source><translation>回复全部</translation></message>
    <message><source>forward</source><translation>转发</translation></message>
    <message><source>edit again</source><translation>再次编辑</translation></message>
    <message><source>move to</source><translation>移动到</translation></message>
</context>
<context>
    <name>MailList</name>
    <message><source>total</source><translation>共</translation></message>
    <message><source>package</source><translation>封</translation></message>
    <message><source>Mails are not collect</source><translation>封邮件未收取</translation></message>
    <message><source>Try to search for all messages</source><translation>尝试搜索全部邮件</translation></message>
</context>
<context>
    <name>MailSearchEdit</name>
    <message><source>Search recive box</source><translation>搜索邮件</translation></message>
    <message><source>sender</source><translation>发件人</translation></message>
    <message><source>recipients</source><translation>收件人</translation></message>
    <message><source>subject</source><translation>主题</translation></message>
    <message><source>text</source><translation>全文</translation></message>
    <message><source>attachment</source><translation>附件</translation></message>
</context>
<context>
    <name>ADRuleNewDialog</name>
    <message><source>New Rule</source><translation>新建规则</translation></message>
    <message><source>Rule name</source><translation>规则名称</translation></message>
    <message><source>sender contain</source><translation>发件人包含</translation></message>
</context>
</TS>
