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
    <name>ImportDialog</name>
    <message><source>Import Old Mail</source><translation>导入老邮件</translation></message>
    <message><source>Click Start button to import old mails</source><translation>点击【开始】按钮，导入老邮件</translation></message>
    <message><source>Start</source><translation>开始</translation></message>
    <message><source>Stop</source><translation>停止</translation></message>
    <message><source>tip</source><translation>提示</translation></message>
</context>
<context>
    <name>ImportOldVersionMailThread</name>
    <message><source>import mail sum count</source><translation>导入邮件总数</translation></message>
    <message><source>import fail count</source><translation>导入失败邮件数</translation></message>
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
<context>
    <name>ADRuleNewDialog</name>
    <message><source>New Rule</source><translation>新建规则</translation></message>
    <message><source>ruleName:</source><translation>规则名称：</translation></message>
    <message><source>emailArrived:</source><translation>当邮件到达时：</translation></message>
    <message><source>meetAllConditions</source><translation>满足以下所有条件</translation></message>
    <message><source>meetAnyConditions</source><translation>满足以下任一条件</translation></message>
    <message><source>Support input multiple keywords,separate with semicolon</source><translation>支持输入多个关键字，以分号隔开</translation></message>
    <message><source>if sender contain</source><translation>如果发件人包含</translation></message>
    <message><source>if recipient contain</source><translation>如果收件人包含</translation></message>
    <message><source>if subject contain</source><translation>如果主题包含</translation></message>
    <message><source>if email sizes</source><translation>如果邮件大小</translation></message>
    <message><source>greate or equal</source><translation>大于等于</translation></message>
    <message><source>less than</source><translation>小于</translation></message>
    <message><source>be</source><translation>则</translation></message>
    <message><source>execOperation</source><translation>执行以下操作</translation></message>
    <message><source>delOperation</source><translation>直接删除邮件</translation></message>
    <message><source>drop folder</source><translation>放入文件夹</translation></message>
    <message><source>apply rule to history</source><translation>对历史邮件执行此规则</translation></message>
    <message><source>sender contain</source><translation>发件人包含</translation></message>
    <message><source>it must be no empty</source><translation>不能为空</translation></message>
    <message><source>select one condition at least</source><translation>请至少选择一个条件</translation></message>
    <message><source>please input sender</source><translation>请输入发件人</translation></message>
    <message><source>please input recipients</source><translation>请输入收件人</translation></message>
    <message><source>please input subject</source><translation>请输入主题</translation></message>
    <message><source>please input size</source><translation>请输入大小</translation></message>
    <message><source>the size is too large</source><translation>邮件大小超出范围</translation></message>
</context>
<context>
    <name>ADRuleManagerDialog</name>
    <message><source>Manage Rule</source><translation>管理规则</translation></message>
    <message><source>New Rule</source><translation>新建规则</translation></message>
    <message><source>Edit</source><translation>编辑</translation></message>
    <message><source>Delete</source><translation>删除</translation></message>
    <message><source>Shift Up</source><translation>上移</translation></message>
    <message><source>Shift Down</source><translation>下移</translation></message>
    <message><source>Immediate Execution</source><translation>立即执行</translation></message>
    <message><source>Enable</source><translation>启用</translation></message>
    <message><source>Rule(Perform in display order)</source><translation>规则（按显示顺序执行）</translation></message>
    <message><source>This rule applies to</source><translation>此规则应用于</translation></message>
    <message><source>tip</source><translation>提示</translation></message>
    <message><source>Are you sure you want to delete it?</source><translation>确定要删除吗？</translation></message>
</context>
</TS>
