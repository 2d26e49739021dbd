<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ADRuleManagerDialog</name>
    <message>
        <source>Manage Rule</source>
        <translation>管理规则</translation>
    </message>
    <message>
        <source>New Rule</source>
        <translation>新建规则</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Shift Up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>Shift Down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>Immediate Execution</source>
        <translation>立即执行</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>Rule(Perform in display order)</source>
        <translation>规则（按显示顺序执行）</translation>
    </message>
    <message>
        <source>This rule applies to</source>
        <translation>此规则应用于</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Are you sure you want to delete it?</source>
        <translation>确定要删除吗？</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>另有 %1 封</translation>
    </message>
    <message>
        <source>(no subject)</source>
        <translation>（无主题）</translation>
    </message>
    <message>
        <source>The rules could not move these mails; they stayed where they were:</source>
        <translation>规则未能移动以下邮件，它们仍在原处：</translation>
    </message>
</context>
<context>
    <name>ADRuleNewDialog</name>
    <message>
        <source>New Rule</source>
        <translation>新建规则</translation>
    </message>
    <message>
        <source>sender contain</source>
        <translation>发件人包含</translation>
    </message>
    <message>
        <source>ruleName:</source>
        <translation>规则名称：</translation>
    </message>
    <message>
        <source>emailArrived:</source>
        <translation>当邮件到达时：</translation>
    </message>
    <message>
        <source>meetAllConditions</source>
        <translation>满足以下所有条件</translation>
    </message>
    <message>
        <source>meetAnyConditions</source>
        <translation>满足以下任一条件</translation>
    </message>
    <message>
        <source>Support input multiple keywords,separate with semicolon</source>
        <translation>支持输入多个关键字，以分号隔开</translation>
    </message>
    <message>
        <source>if sender contain</source>
        <translation>如果发件人包含</translation>
    </message>
    <message>
        <source>if recipient contain</source>
        <translation>如果收件人包含</translation>
    </message>
    <message>
        <source>if subject contain</source>
        <translation>如果主题包含</translation>
    </message>
    <message>
        <source>if email sizes</source>
        <translation>如果邮件大小</translation>
    </message>
    <message>
        <source>greate or equal</source>
        <translation>大于等于</translation>
    </message>
    <message>
        <source>less than</source>
        <translation>小于</translation>
    </message>
    <message>
        <source>be</source>
        <translation>则</translation>
    </message>
    <message>
        <source>execOperation</source>
        <translation>执行以下操作</translation>
    </message>
    <message>
        <source>delOperation</source>
        <translation>直接删除邮件</translation>
    </message>
    <message>
        <source>drop folder</source>
        <translation>放入文件夹</translation>
    </message>
    <message>
        <source>apply rule to history</source>
        <translation>对历史邮件执行此规则</translation>
    </message>
    <message>
        <source>it must be no empty</source>
        <translation>不能为空</translation>
    </message>
    <message>
        <source>select one condition at least</source>
        <translation>请至少选择一个条件</translation>
    </message>
    <message>
        <source>please input sender</source>
        <translation>请输入发件人</translation>
    </message>
    <message>
        <source>please input recipients</source>
        <translation>请输入收件人</translation>
    </message>
    <message>
        <source>please input subject</source>
        <translation>请输入主题</translation>
    </message>
    <message>
        <source>please input size</source>
        <translation>请输入大小</translation>
    </message>
    <message>
        <source>the size is too large</source>
        <translation>邮件大小超出范围</translation>
    </message>
    <message>
        <source>;</source>
        <translation>;</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>version:</source>
        <translation>版本号：</translation>
    </message>
    <message>
        <source>Copyright (C) Nimbo. All rights reserved.</source>
        <translation>版权所有 (C) Nimbo，保留所有权利。</translation>
    </message>
</context>
<context>
    <name>AddressBar</name>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>SelectAll</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>AddressBookPage</name>
    <message>
        <source>Search name, e-mail or phone</source>
        <translation>搜索姓名、邮件地址或电话</translation>
    </message>
    <message>
        <source>New contact</source>
        <translation>新建联系人</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Write mail</source>
        <translation>写信</translation>
    </message>
    <message>
        <source>New group</source>
        <translation>新建分组</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Copy to group</source>
        <translation>复制到分组</translation>
    </message>
    <message>
        <source>Move to group</source>
        <translation>移动到分组</translation>
    </message>
    <message>
        <source>Rename group</source>
        <translation>重命名分组</translation>
    </message>
    <message>
        <source>Delete group</source>
        <translation>删除分组</translation>
    </message>
    <message>
        <source>Delete contact</source>
        <translation>删除联系人</translation>
    </message>
    <message>
        <source>Delete the contact &quot;%1&quot;?</source>
        <translation>确定删除联系人“%1”吗？</translation>
    </message>
    <message>
        <source>Delete the %1 selected contacts?</source>
        <translation>确定删除选中的 %1 个联系人吗？</translation>
    </message>
    <message>
        <source>Group name:</source>
        <translation>分组名称：</translation>
    </message>
    <message>
        <source>The group could not be made.</source>
        <translation>无法创建分组。</translation>
    </message>
    <message>
        <source>Delete the group &quot;%1&quot;? Its contacts stay in the address book.</source>
        <translation>确定删除分组“%1”吗？其中的联系人仍保留在通讯录中。</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
</context>
<context>
    <name>AddressLineEdit</name>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>SelectAll</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>AttachmentEdit</name>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>SelectAll</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>AttachmentList</name>
    <message>
        <source>attachment:</source>
        <translation>附件：</translation>
    </message>
    <message>
        <source>open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Open As</source>
        <translation>打开方式...</translation>
    </message>
    <message>
        <source>Open with</source>
        <translation>打开方式</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>Save All Attachment</source>
        <translation>保存全部附件</translation>
    </message>
    <message>
        <source>Total %1 Attachments</source>
        <translation>共 %1 个附件</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a program or script. Opening it runs it. Open it anyway?</source>
        <translation>“%1”是程序或脚本，打开它就会运行它。仍要打开吗？</translation>
    </message>
    <message>
        <source>%1 could not be started.</source>
        <translation>无法启动 %1。</translation>
    </message>
</context>
<context>
    <name>AttachmentManageWindow</name>
    <message>
        <source>Attachment Manage</source>
        <translation>附件管理</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>转发</translation>
    </message>
    <message>
        <source>Delete Attachment</source>
        <translation>删除附件</translation>
    </message>
    <message>
        <source>Open Mail</source>
        <translation>打开邮件</translation>
    </message>
    <message>
        <source>Find by name</source>
        <translation>按名称查找</translation>
    </message>
    <message>
        <source>%1: %2 attachments</source>
        <translation>%1：%2 个附件</translation>
    </message>
    <message>
        <source>The attachment could not be read from its mail.</source>
        <translation>无法从邮件中读取该附件。</translation>
    </message>
    <message>
        <source>Some attachments could not be read from their mail.</source>
        <translation>部分附件无法从邮件中读取。</translation>
    </message>
    <message>
        <source>%1: 1 attachment</source>
        <translation>%1：1 个附件</translation>
    </message>
    <message>
        <source>Saves the selected attachments, or all shown when none is selected</source>
        <translation>保存选中的附件；未选中时保存列出的全部附件</translation>
    </message>
    <message>
        <source>An attachment cannot be deleted from a received mail: the mail is kept whole, as its server holds it.</source>
        <translation>不能从收到的邮件中删除附件：邮件按服务器上的原样完整保存。</translation>
    </message>
</context>
<context>
    <name>AttachmentTableModel</name>
    <message>
        <source>Attachment Name</source>
        <translation>附件名称</translation>
    </message>
    <message>
        <source>Subject of Mail</source>
        <translation>邮件主题</translation>
    </message>
    <message>
        <source>Sender</source>
        <translation>发件人</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
</context>
<context>
    <name>ConfirmEncrptyDialog</name>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The message contains sensitive information, you can delete the classified information to send or encryption to send</source>
        <translation>邮件含有敏感信息，您可以删除敏感信息后发送，或加密发送</translation>
    </message>
    <message>
        <source>Delete the classified information</source>
        <translation>删除敏感信息</translation>
    </message>
    <message>
        <source>Secure Mail</source>
        <translation>加密发送</translation>
    </message>
</context>
<context>
    <name>ConfirmSendEmailDialog</name>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>You enter Ctrl+Enter key,are you sure to send this email immediately? </source>
        <translation>您按下了 Ctrl+Enter 键，确定要立即发送这封邮件吗？ </translation>
    </message>
    <message>
        <source>Not prompted again</source>
        <translation>不再提示</translation>
    </message>
    <message>
        <source>The following the recipient may be in the office area, will not receive the email, whether to continue to send?</source>
        <translation>以下收件人可能处于办公区域，将收不到邮件，是否继续发送？</translation>
    </message>
    <message>
        <source>You are advised to office in the area to try to use network mailbox</source>
        <translation>建议办公区域内的用户尝试使用网络邮箱</translation>
    </message>
    <message>
        <source>proceed to send</source>
        <translation>继续发送</translation>
    </message>
</context>
<context>
    <name>ContactCard</name>
    <message>
        <source>Write</source>
        <translation>写信</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>New contact</source>
        <translation>新建联系人</translation>
    </message>
    <message>
        <source>A contact needs a name or an e-mail address.</source>
        <translation>联系人需要姓名或邮件地址。</translation>
    </message>
    <message>
        <source>The contact could not be saved.</source>
        <translation>无法保存联系人。</translation>
    </message>
    <message>
        <source>An e-mail address needs one &quot;@&quot; between its name and its domain.</source>
        <translation>邮件地址须在用户名和域名之间有一个“@”。</translation>
    </message>
    <message>
        <source>A birthday is written as year-month-day, e.g. 1990-05-31.</source>
        <translation>生日请按 年-月-日 填写，例如 1990-05-31。</translation>
    </message>
    <message>
        <source>yyyy-MM-dd</source>
        <translation>年-月-日</translation>
    </message>
</context>
<context>
    <name>ContactExportDialog</name>
    <message>
        <source>Export contacts</source>
        <translation>导出联系人</translation>
    </message>
    <message>
        <source>Contacts of:</source>
        <translation>导出范围：</translation>
    </message>
    <message>
        <source>Fields to write:</source>
        <translation>导出的字段：</translation>
    </message>
    <message>
        <source>Contact lists (*.csv)</source>
        <translation>联系人列表 (*.csv)</translation>
    </message>
    <message>
        <source>The contacts were written to %1.</source>
        <translation>联系人已导出到 %1。</translation>
    </message>
    <message>
        <source>The contacts could not be written to %1.</source>
        <translation>无法将联系人导出到 %1。</translation>
    </message>
</context>
<context>
    <name>ContactImportDialog</name>
    <message>
        <source>Import contacts</source>
        <translation>导入联系人</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>文件：%1</translation>
    </message>
    <message>
        <source>Choose the contact field each column fills:</source>
        <translation>请为每一列选择对应的联系人字段：</translation>
    </message>
    <message>
        <source>Column of the file</source>
        <translation>文件中的列</translation>
    </message>
    <message>
        <source>Contact field</source>
        <translation>联系人字段</translation>
    </message>
    <message>
        <source>(do not import)</source>
        <translation>（不导入）</translation>
    </message>
    <message>
        <source>Into the group:</source>
        <translation>导入到分组：</translation>
    </message>
    <message>
        <source>New group</source>
        <translation>新建分组</translation>
    </message>
    <message>
        <source>Name of the new group</source>
        <translation>新分组的名称</translation>
    </message>
    <message>
        <source>When an address is stored already:</source>
        <translation>邮件地址已存在时：</translation>
    </message>
    <message>
        <source>keep the stored contact</source>
        <translation>保留已有联系人</translation>
    </message>
    <message>
        <source>overwrite it</source>
        <translation>覆盖</translation>
    </message>
    <message>
        <source>Contact lists (*.csv *.txt);;All files (*)</source>
        <translation>联系人列表 (*.csv *.txt);;所有文件 (*)</translation>
    </message>
    <message>
        <source>The group could not be made.</source>
        <translation>无法创建分组。</translation>
    </message>
    <message>
        <source>Contacts added: %1</source>
        <translation>已添加联系人：%1</translation>
    </message>
    <message>
        <source>Rows not imported: %1</source>
        <translation>未导入的行：%1</translation>
    </message>
    <message>
        <source>… and %1 more</source>
        <translation>……另有 %1 行</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>（无姓名）</translation>
    </message>
    <message>
        <source>no e-mail address</source>
        <translation>没有邮件地址</translation>
    </message>
    <message>
        <source>the address is in the address book already</source>
        <translation>该邮件地址已在通讯录中</translation>
    </message>
    <message>
        <source>the address belongs to the corporate directory</source>
        <translation>该邮件地址属于企业通讯录</translation>
    </message>
    <message>
        <source>This file cannot be imported: it is not a comma-separated contact list with a header line, or it is larger than the import takes. Nothing was added.</source>
        <translation>无法导入此文件：它不是带标题行的逗号分隔联系人列表，或超出了导入的大小限制。未添加任何联系人。</translation>
    </message>
</context>
<context>
    <name>ContactListModel</name>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>邮件地址</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>电话</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>公司</translation>
    </message>
</context>
<context>
    <name>CustomTextEdit</name>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>SelectAll</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>DeleteDialog</name>
    <message>
        <source>tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Do you want to Delete </source>
        <translation>是否删除 </translation>
    </message>
    <message>
        <source>and its child folder)?</source>
        <translation>及其子文件夹？</translation>
    </message>
    <message>
        <source>Its mail will:</source>
        <translation>其中的邮件：</translation>
    </message>
    <message>
        <source>Move to Inbox</source>
        <translation>移到收件箱</translation>
    </message>
    <message>
        <source>Delete together</source>
        <translation>一并删除</translation>
    </message>
</context>
<context>
    <name>DetectionDevicesWget</name>
    <message>
        <source>Nimboudisk</source>
        <translation>Nimbo U盘版</translation>
    </message>
    <message>
        <source>redetection</source>
        <translation>重新检测</translation>
    </message>
    <message>
        <source>last step</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>next step</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>No device, please reDetection</source>
        <translation>未检测到U盘，请插入后重新检测</translation>
    </message>
    <message>
        <source>please select device</source>
        <translation>请选择安装的U盘</translation>
    </message>
</context>
<context>
    <name>FileDialog</name>
    <message>
        <source>New Folder</source>
        <translation>新建文件夹</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>Copy Mail</source>
        <translation>复制邮件</translation>
    </message>
    <message>
        <source>Move Mail</source>
        <translation>移动邮件</translation>
    </message>
    <message>
        <source>Rename Folder</source>
        <translation>重命名文件夹</translation>
    </message>
    <message>
        <source>Select Parent Mail Folder:</source>
        <translation>选择上级文件夹：</translation>
    </message>
    <message>
        <source>Select Mail Folder:</source>
        <translation>选择文件夹：</translation>
    </message>
    <message>
        <source>Select Copy Mail Folder:</source>
        <translation>选择复制到的文件夹：</translation>
    </message>
    <message>
        <source>Select Move Dest Mail Folder:</source>
        <translation>选择移动到的文件夹：</translation>
    </message>
    <message>
        <source>New Mail Folder Name:</source>
        <translation>文件夹名称：</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>Nimbo udisk</source>
        <translation>Nimbo U盘版</translation>
    </message>
    <message>
        <source>next step</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Your mailbox travels on this USB disk</source>
        <translation>您的邮箱随这个U盘同行</translation>
    </message>
    <message>
        <source>Log in with your mobile phone number to begin.</source>
        <translation>请用手机号码登录，开始使用。</translation>
    </message>
</context>
<context>
    <name>ImportDialog</name>
    <message>
        <source>Import Old Mail</source>
        <translation>导入老邮件</translation>
    </message>
    <message>
        <source>Click Start button to import old mails</source>
        <translation>点击【开始】按钮，导入老邮件</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>InputEncrptyPwdDlg</name>
    <message>
        <source>Email encrypt</source>
        <translation>邮件加密</translation>
    </message>
    <message>
        <source>The recipient, enter the following password to check email:</source>
        <translation>收件人输入以下密码即可查看邮件：</translation>
    </message>
</context>
<context>
    <name>LockoutPwdDialog</name>
    <message>
        <source>System Lock Password</source>
        <translation>系统锁定密码</translation>
    </message>
    <message>
        <source>Relieve Lock</source>
        <translation>解除锁定</translation>
    </message>
    <message>
        <source>Remove Lock</source>
        <translation>清除锁定</translation>
    </message>
    <message>
        <source>Change Lock Password</source>
        <translation>修改锁定密码</translation>
    </message>
    <message>
        <source>Password lock for locking the client in order to protect the important information.</source>
        <translation>锁定密码用于锁定客户端，以保护重要信息。</translation>
    </message>
    <message>
        <source>Please enter the lock password to unlock.</source>
        <translation>请输入锁定密码以解除锁定。</translation>
    </message>
    <message>
        <source>Please select a mail account for validation.</source>
        <translation>请选择一个邮箱账户进行验证。</translation>
    </message>
    <message>
        <source>Input password:</source>
        <translation>输入密码：</translation>
    </message>
    <message>
        <source>Please enter a password within 20</source>
        <translation>请输入20位以内的密码</translation>
    </message>
    <message>
        <source>Confirm password:</source>
        <translation>确认密码：</translation>
    </message>
    <message>
        <source>Lock password:</source>
        <translation>锁定密码：</translation>
    </message>
    <message>
        <source>Mail Account:</source>
        <translation>邮箱账户：</translation>
    </message>
    <message>
        <source>Mail Password:</source>
        <translation>邮箱密码：</translation>
    </message>
    <message>
        <source>Old password:</source>
        <translation>原密码：</translation>
    </message>
    <message>
        <source>New password:</source>
        <translation>新密码：</translation>
    </message>
    <message>
        <source>remove</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>return</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Password length of 6 to 20 characters</source>
        <translation>密码长度为6到20个字符</translation>
    </message>
    <message>
        <source>Verify password input, please input again</source>
        <translation>两次输入的密码不一致，请重新输入</translation>
    </message>
    <message>
        <source>Set Lock Password error.Error code:%1</source>
        <translation>设置锁定密码失败。错误码：%1</translation>
    </message>
    <message>
        <source>The password is error,please repeat input!</source>
        <translation>密码错误，请重新输入！</translation>
    </message>
    <message>
        <source>The original password mistake, please enter again</source>
        <translation>原密码错误，请重新输入</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Change lock password success</source>
        <translation>修改锁定密码成功</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Nimboudisk</source>
        <translation>Nimbo U盘版</translation>
    </message>
    <message>
        <source>input phone number</source>
        <translation>请输入手机号码</translation>
    </message>
    <message>
        <source>login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>password is empty</source>
        <translation>手机号码不能为空</translation>
    </message>
    <message>
        <source>phone number shuold 11</source>
        <translation>手机号码应为11位</translation>
    </message>
    <message>
        <source>account creation already under way</source>
        <translation>账号正在创建中，请稍候</translation>
    </message>
    <message>
        <source>phone number is not valid</source>
        <translation>手机号码无效</translation>
    </message>
</context>
<context>
    <name>MailFolder</name>
    <message>
        <source>New folder</source>
        <translation>新建文件夹</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Mark all readed</source>
        <translation>全部标为已读</translation>
    </message>
    <message>
        <source>Clear folder</source>
        <translation>清空文件夹</translation>
    </message>
    <message>
        <source>Import mail</source>
        <translation>导入邮件</translation>
    </message>
    <message>
        <source>Spam</source>
        <translation>垃圾邮件</translation>
    </message>
    <message>
        <source>Non Spam</source>
        <translation>非垃圾邮件</translation>
    </message>
    <message>
        <source>receive mail</source>
        <translation>收取邮件</translation>
    </message>
    <message>
        <source>account setting</source>
        <translation>账户设置</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please enter the name of the new folder.</source>
        <translation>请输入新文件夹的名称。</translation>
    </message>
    <message>
        <source>Please enter the name of the folder.</source>
        <translation>请输入文件夹的名称。</translation>
    </message>
    <message>
        <source>Could not delete the folder that included sub folders.</source>
        <translation>不能删除包含子文件夹的文件夹。</translation>
    </message>
    <message>
        <source>Please delete the folder in the mail first, then delete this folder.</source>
        <translation>请先删除文件夹中的邮件，再删除此文件夹。</translation>
    </message>
    <message>
        <source>Are you sure you want to completely delete all the mails in this folder?</source>
        <translation>确定要彻底删除此文件夹中的全部邮件吗？</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all the mails in this folder?</source>
        <translation>确定要删除此文件夹中的全部邮件吗？</translation>
    </message>
    <message>
        <source>Mails will be moved to deleted folder.</source>
        <translation>邮件将被移到已删除文件夹。</translation>
    </message>
    <message>
        <source>Select one or more files to import</source>
        <translation>选择要导入的一个或多个文件</translation>
    </message>
</context>
<context>
    <name>MailList</name>
    <message>
        <source>total</source>
        <translation>共</translation>
    </message>
    <message>
        <source>package</source>
        <translation>封</translation>
    </message>
    <message>
        <source>Mails are not collect</source>
        <translation>封邮件未收取</translation>
    </message>
    <message>
        <source>Try to search for all messages</source>
        <translation>尝试搜索全部邮件</translation>
    </message>
</context>
<context>
    <name>MailListModel</name>
    <message>
        <source>Sender</source>
        <translation>发件人</translation>
    </message>
    <message>
        <source>Recipients</source>
        <translation>收件人</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>主题</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>[May have been sent] %1</source>
        <translation>[可能已发出] %1</translation>
    </message>
</context>
<context>
    <name>MailListView</name>
    <message>
        <source>delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>completely delete</source>
        <translation>彻底删除</translation>
    </message>
    <message>
        <source>spam</source>
        <translation>垃圾邮件</translation>
    </message>
    <message>
        <source>Spam</source>
        <translation>垃圾邮件</translation>
    </message>
    <message>
        <source>Non Spam</source>
        <translation>非垃圾邮件</translation>
    </message>
    <message>
        <source>move to folder</source>
        <translation>移动到文件夹</translation>
    </message>
    <message>
        <source>copy to folder</source>
        <translation>复制到文件夹</translation>
    </message>
    <message>
        <source>Create Distribution Rule</source>
        <translation>创建分拣规则</translation>
    </message>
    <message>
        <source>Export mail</source>
        <translation>导出邮件</translation>
    </message>
    <message>
        <source>Mark Readed</source>
        <translation>标记为已读</translation>
    </message>
    <message>
        <source>Mark UnReaded</source>
        <translation>标记为未读</translation>
    </message>
    <message>
        <source>Mark Star</source>
        <translation>标记星标</translation>
    </message>
    <message>
        <source>Cancel Star</source>
        <translation>取消星标</translation>
    </message>
    <message>
        <source>Completely Delete</source>
        <translation>彻底删除</translation>
    </message>
    <message>
        <source>Do you want to Completely Delete?</source>
        <translation>确定要彻底删除吗？</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>reply</source>
        <translation>回复</translation>
    </message>
    <message>
        <source>reply all</source>
        <translation>全部回复</translation>
    </message>
    <message>
        <source>forward</source>
        <translation>转发</translation>
    </message>
    <message>
        <source>edit again</source>
        <translation>再次编辑</translation>
    </message>
    <message>
        <source>move to</source>
        <translation>移动到</translation>
    </message>
    <message>
        <source>The mails could not all be moved: %1 stayed where they were.</source>
        <translation>部分邮件未能移动：%1 封仍留在原处。</translation>
    </message>
    <message>
        <source>The mails could not all be moved to the deleted folder: %1 stayed where they were.</source>
        <translation>部分邮件未能移到已删除文件夹：%1 封仍留在原处。</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Create rule from this mail</source>
        <translation>根据此邮件创建规则</translation>
    </message>
</context>
<context>
    <name>MailPrint</name>
    <message>
        <source>Preparing the mail for printing...</source>
        <translation>正在准备打印邮件……</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The mail could not be printed.</source>
        <translation>邮件未能打印。</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>第 %1 页，共 %2 页</translation>
    </message>
</context>
<context>
    <name>MailReader</name>
    <message>
        <source>Hide Infomation</source>
        <translation>隐藏详情</translation>
    </message>
    <message>
        <source>Show Infomation</source>
        <translation>显示详情</translation>
    </message>
    <message>
        <source>keepSend</source>
        <translation>继续发送</translation>
    </message>
    <message>
        <source>sender</source>
        <translation>发件人</translation>
    </message>
    <message>
        <source>recipient</source>
        <translation>收件人</translation>
    </message>
    <message>
        <source>CC</source>
        <translation>抄送</translation>
    </message>
    <message>
        <source>BCC</source>
        <translation>密送</translation>
    </message>
    <message>
        <source>at</source>
        <translation> 于 </translation>
    </message>
    <message>
        <source>send to </source>
        <translation> 发送给 </translation>
    </message>
    <message>
        <source>The email has been sent via mass single show separately to each recipient</source>
        <translation>此邮件已通过群发单显分别发送给每位收件人</translation>
    </message>
    <message>
        <source>This is a single show a mass E-mail, there are %1 recipient undelivered</source>
        <translation>这是一封群发单显邮件，有 %1 位收件人未送达</translation>
    </message>
    <message>
        <source>reply</source>
        <translation>回复</translation>
    </message>
    <message>
        <source>reply all</source>
        <translation>全部回复</translation>
    </message>
    <message>
        <source>forward</source>
        <translation>转发</translation>
    </message>
    <message>
        <source>edit again</source>
        <translation>再次编辑</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Export mail</source>
        <translation>导出邮件</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>View mail source code</source>
        <translation>查看邮件源码</translation>
    </message>
    <message>
        <source>View mail html code</source>
        <translation>查看邮件HTML代码</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation>保存图片</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>detail infomation</source>
        <translation>详细信息</translation>
    </message>
    <message>
        <source>write mail</source>
        <translation>写信</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please wait for downloading</source>
        <translation>邮件正在下载，请稍候</translation>
    </message>
    <message>
        <source>Quit Print</source>
        <translation>快速打印</translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation>打印预览</translation>
    </message>
    <message>
        <source> : </source>
        <comment>between a label of the mail header and its value</comment>
        <translation> : </translation>
    </message>
    <message>
        <source>Date</source>
        <comment>label of the mail header</comment>
        <translation>时&lt;span style=&quot;font-size:12px;&quot;&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;/span&gt;间</translation>
    </message>
    <message>
        <source>Loading the mail...</source>
        <translation>正在加载邮件……</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>MailSearchEdit</name>
    <message>
        <source>Search recive box</source>
        <translation>搜索邮件</translation>
    </message>
    <message>
        <source>sender</source>
        <translation>发件人</translation>
    </message>
    <message>
        <source>recipients</source>
        <translation>收件人</translation>
    </message>
    <message>
        <source>subject</source>
        <translation>主题</translation>
    </message>
    <message>
        <source>text</source>
        <translation>全文</translation>
    </message>
    <message>
        <source>attachment</source>
        <translation>附件</translation>
    </message>
</context>
<context>
    <name>MailSubject</name>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>MailToolBar</name>
    <message>
        <source>Reply</source>
        <translation>回复</translation>
    </message>
    <message>
        <source>Reply All</source>
        <translation>全部回复</translation>
    </message>
    <message>
        <source>Formard</source>
        <translation>转发</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Completely Delete</source>
        <translation>彻底删除</translation>
    </message>
    <message>
        <source>Spam</source>
        <translation>垃圾邮件</translation>
    </message>
    <message>
        <source>Readed/Unreaded</source>
        <translation>已读/未读</translation>
    </message>
    <message>
        <source>Target Star</source>
        <translation>标星</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移动</translation>
    </message>
    <message>
        <source>print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>Accommodation Distribution</source>
        <translation>收信规则</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>move to folder</source>
        <translation>移动到文件夹</translation>
    </message>
    <message>
        <source>copy to folder</source>
        <translation>复制到文件夹</translation>
    </message>
    <message>
        <source>Quit Print</source>
        <translation>快速打印</translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation>打印预览</translation>
    </message>
    <message>
        <source>Create Distribution Rule</source>
        <translation>创建收信规则</translation>
    </message>
    <message>
        <source>Manager Rule</source>
        <translation>管理规则</translation>
    </message>
    <message>
        <source>Non Spam</source>
        <translation>非垃圾邮件</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected message? After complete delete mail will not be restored.</source>
        <translation>确定要删除选中的邮件吗？彻底删除后邮件将无法恢复。</translation>
    </message>
</context>
<context>
    <name>MailWriter</name>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Addressee</source>
        <translation>收件人</translation>
    </message>
    <message>
        <source>CC</source>
        <translation>抄送</translation>
    </message>
    <message>
        <source>BCC</source>
        <translation>密送</translation>
    </message>
    <message>
        <source>Mass to single</source>
        <translation>群发单显</translation>
    </message>
    <message>
        <source>Addresser :</source>
        <translation>发件人：</translation>
    </message>
    <message>
        <source>Each recipient see only their E-mail address</source>
        <translation>每位收件人只能看到自己的地址</translation>
    </message>
    <message>
        <source>Subject :</source>
        <translation>主&#x3000;题：</translation>
    </message>
    <message>
        <source>Enclosure :</source>
        <translation>附&#x3000;件：</translation>
    </message>
    <message>
        <source>&lt;/div&gt;</source>
        <translation>&lt;/div&gt;</translation>
    </message>
    <message>
        <source>sender</source>
        <translation>发件人</translation>
    </message>
    <message>
        <source>time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>recipient</source>
        <translation>收件人</translation>
    </message>
    <message>
        <source>ccipient</source>
        <translation>抄送人</translation>
    </message>
    <message>
        <source>subject</source>
        <translation>主题</translation>
    </message>
    <message>
        <source>Re:</source>
        <translation>回复:</translation>
    </message>
    <message>
        <source>Fw:</source>
        <translation>转发:</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The content of the mail could not be loaded. It cannot be saved or sent until it is; please try again later.</source>
        <translation>邮件内容未能加载，加载完成前不能保存或发送，请稍后再试。</translation>
    </message>
    <message>
        <source>The size of attachments is voer %1,please use other way to upload.</source>
        <translation>附件总大小超过 %1，请使用其他方式上传。</translation>
    </message>
    <message>
        <source>%1 is folder,can&apos;t as enclosure.</source>
        <translation>%1 是文件夹，不能作为附件。</translation>
    </message>
    <message>
        <source>%1 can&apos;t be found,can&apos;t as enclosure.</source>
        <translation>找不到 %1，不能作为附件。</translation>
    </message>
    <message>
        <source>(a link that is no local file)</source>
        <translation>（不是本地文件的链接）</translation>
    </message>
    <message>
        <source>The draft could not be saved.</source>
        <translation>草稿保存失败。</translation>
    </message>
    <message>
        <source>at %1 save draft</source>
        <translation>于 %1 保存草稿</translation>
    </message>
    <message>
        <source>The email address you entered is incorrect</source>
        <translation>您输入的邮件地址不正确</translation>
    </message>
    <message>
        <source>%1 is no exists,would you continue to send Email?</source>
        <translation>%1 不存在，是否继续发送邮件？</translation>
    </message>
    <message>
        <source>The email address is Empty</source>
        <translation>收件人地址为空</translation>
    </message>
    <message>
        <source>The mail could not be sent, please try again.</source>
        <translation>邮件未能发送，请重试。</translation>
    </message>
    <message>
        <source>Enclosure</source>
        <translation>附件</translation>
    </message>
    <message>
        <source>Your mail mentioned in the attachment,
 but you didn&apos;t add attachments. 
 Would you continue to send ? </source>
        <translation>您的邮件中提到了附件，
 但您没有添加附件。
 是否继续发送？</translation>
    </message>
    <message>
        <source>Subject is empty,would you continue to send ? </source>
        <translation>主题为空，是否继续发送？</translation>
    </message>
    <message>
        <source>&lt;div style=&quot;color:#333333;&quot;&gt;</source>
        <translation>&lt;div style=&quot;color:#333333;&quot;&gt;</translation>
    </message>
    <message>
        <source>%1 is attached already.</source>
        <translation>%1 已经添加为附件。</translation>
    </message>
    <message>
        <source>This mail may already have been delivered: its sending was interrupted after the mail had been handed to the server. Send it again?</source>
        <translation>这封邮件可能已经送达：上次发送在邮件交给服务器之后被中断。是否再次发送？</translation>
    </message>
    <message>
        <source>The mail was not sent: its content is still loading. Please send it again once it has loaded.</source>
        <translation>邮件未发送：邮件内容仍在加载中，请在加载完成后再发送。</translation>
    </message>
    <message>
        <source>The mail was not saved: its content is still loading. Please save it again once it has loaded.</source>
        <translation>邮件未保存：邮件内容仍在加载中，请在加载完成后再保存。</translation>
    </message>
    <message>
        <source>The content of the mail could not be shown. This window cannot save or send it; please close it and open the mail again.</source>
        <translation>邮件内容未能显示，此窗口不能保存或发送该邮件，请关闭窗口后重新打开邮件。</translation>
    </message>
    <message>
        <source>The mail is loading...</source>
        <translation>邮件正在加载…</translation>
    </message>
    <message>
        <source>Your mail is kept as plain text: other mail programs would have read its layout otherwise than it shows here.</source>
        <translation>你的邮件已按纯文本保存：其他邮件程序会把它的版式读成与这里所显示的不同的样子。</translation>
    </message>
    <message>
        <source>The quoted mail is kept as plain text: other mail programs would have read its layout otherwise than it shows here.</source>
        <translation>被引用的邮件已按纯文本保留：其他邮件程序会把它的版式读成与这里所显示的不同的样子。</translation>
    </message>
    <message>
        <source>markup that other mail programs would read as something else</source>
        <translation>其他邮件程序会读成别的内容的标记</translation>
    </message>
    <message>
        <source>parts that show nothing (templates, frames, old elements)</source>
        <translation>不显示任何内容的部分（模板、框架、旧式元素）</translation>
    </message>
    <message>
        <source>style rules that would reach outside the quote</source>
        <translation>会作用到引用之外的样式规则</translation>
    </message>
    <message>
        <source>So that every mail program shows your mail as you see it here, this was left out of the quoted mail: %1.</source>
        <translation>为使每个邮件程序都像这里一样显示你的邮件，被引用的邮件中以下内容已省去：%1。</translation>
    </message>
    <message>
        <source>; </source>
        <translation>；</translation>
    </message>
</context>
<context>
    <name>MailWriterToolBar</name>
    <message>
        <source>Save As Draft</source>
        <translation>存草稿</translation>
    </message>
    <message>
        <source>Add Attachment</source>
        <translation>添加附件</translation>
    </message>
    <message>
        <source>Addresser</source>
        <translation>发件人</translation>
    </message>
    <message>
        <source>AddBCC</source>
        <translation>添加密送</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>通讯录</translation>
    </message>
    <message>
        <source>Mass to single</source>
        <translation>群发单显</translation>
    </message>
</context>
<context>
    <name>MailWriterWindow</name>
    <message>
        <source>MailWriter</source>
        <translation>写信</translation>
    </message>
    <message>
        <source>-MailWriter</source>
        <translation>-写信</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The email content had changed,would you want to save?</source>
        <translation>邮件内容已修改，是否保存？</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>You chose </source>
        <translation>您选择了 </translation>
    </message>
    <message>
        <source> mails, a total of </source>
        <translation> 封邮件，共 </translation>
    </message>
    <message>
        <source>.</source>
        <translation>。</translation>
    </message>
</context>
<context>
    <name>NewAccountDlg</name>
    <message>
        <source>New Account</source>
        <translation>新建账户</translation>
    </message>
    <message>
        <source>Please write current setting</source>
        <translation>请填写正确的设置</translation>
    </message>
    <message>
        <source>manual setting</source>
        <translation>手动设置</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>create</source>
        <translation>创建</translation>
    </message>
    <message>
        <source>finish</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Mail Account:</source>
        <translation>邮箱账户：</translation>
    </message>
    <message>
        <source>password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>sender name:</source>
        <translation>发件人姓名：</translation>
    </message>
    <message>
        <source>Server Type:</source>
        <translation>服务器类型：</translation>
    </message>
    <message>
        <source>RecipientServer:</source>
        <translation>收件服务器：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>SendingServer:</source>
        <translation>发件服务器：</translation>
    </message>
    <message>
        <source>Please fill in an effective email account</source>
        <translation>请填写有效的邮箱账户</translation>
    </message>
    <message>
        <source>add new account</source>
        <translation>添加新账户</translation>
    </message>
    <message>
        <source>Port number can not be 0!</source>
        <translation>端口号不能为0！</translation>
    </message>
    <message>
        <source>Should write recipientServer!</source>
        <translation>请填写收件服务器！</translation>
    </message>
    <message>
        <source>Should write senderServer!</source>
        <translation>请填写发件服务器！</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>正在验证</translation>
    </message>
    <message>
        <source>The account already exists!</source>
        <translation>该账户已存在！</translation>
    </message>
    <message>
        <source>Check Fail!</source>
        <translation>验证失败！</translation>
    </message>
    <message>
        <source>Account create success</source>
        <translation>账户创建成功</translation>
    </message>
</context>
<context>
    <name>NewMailTip</name>
    <message>
        <source>You received</source>
        <translation>您收到了</translation>
    </message>
    <message>
        <source>emails</source>
        <translation>封新邮件</translation>
    </message>
</context>
<context>
    <name>NotificationHub</name>
    <message>
        <source>Server not existent!</source>
        <translation>服务器不存在！</translation>
    </message>
    <message>
        <source>Timeout!</source>
        <translation>超时！</translation>
    </message>
    <message>
        <source>Server error!</source>
        <translation>服务器错误！</translation>
    </message>
    <message>
        <source>account not existent!</source>
        <translation>账户不存在！</translation>
    </message>
    <message>
        <source>account locked!</source>
        <translation>账户被锁定！</translation>
    </message>
    <message>
        <source>unknown error!</source>
        <translation>未知错误！</translation>
    </message>
    <message>
        <source>Receive mail fail</source>
        <translation>收取邮件失败</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>offline send email</source>
        <translation>当前处于离线状态，邮件发送失败</translation>
    </message>
    <message>
        <source>capacity have full, should clear data</source>
        <translation>U盘空间不足，请清理数据</translation>
    </message>
</context>
<context>
    <name>NumberSelectionDialog</name>
    <message>
        <source>Collect Mail</source>
        <translation>收取邮件</translation>
    </message>
    <message>
        <source>In %1,there are %2 mails not received.</source>
        <translation>%1 中有 %2 封邮件未收取。</translation>
    </message>
    <message>
        <source>Collect All</source>
        <translation>全部收取</translation>
    </message>
    <message>
        <source>Collect Recently</source>
        <translation>收取最近</translation>
    </message>
    <message>
        <source>mails</source>
        <translation>封</translation>
    </message>
    <message>
        <source>inline sync</source>
        <translation>在线同步</translation>
    </message>
    <message>
        <source>next step</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>In %1,there are %2 mails not sync.</source>
        <translation>%1 中有 %2 封邮件未同步。</translation>
    </message>
    <message>
        <source>sync All</source>
        <translation>全部同步</translation>
    </message>
    <message>
        <source>sync Recently</source>
        <translation>同步最近</translation>
    </message>
</context>
<context>
    <name>OldMailCollector</name>
    <message>
        <source>tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Is being collected, please wait!</source>
        <translation>正在收取，请稍候！</translation>
    </message>
</context>
<context>
    <name>RichTextEdit</name>
    <message>
        <source>font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>font_size</source>
        <translation>字号</translation>
    </message>
    <message>
        <source>font_color</source>
        <translation>字体颜色</translation>
    </message>
    <message>
        <source>background_color</source>
        <translation>背景颜色</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>加粗</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>斜体</translation>
    </message>
    <message>
        <source>UnderLine</source>
        <translation>下划线</translation>
    </message>
    <message>
        <source>StrikeOut</source>
        <translation>删除线</translation>
    </message>
    <message>
        <source>bullet_List</source>
        <translation>项目符号</translation>
    </message>
    <message>
        <source>numberBulletList</source>
        <translation>编号</translation>
    </message>
    <message>
        <source>align</source>
        <translation>对齐</translation>
    </message>
    <message>
        <source>formatMatch</source>
        <translation>格式刷</translation>
    </message>
    <message>
        <source>undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>insertImage</source>
        <translation>插入图片</translation>
    </message>
    <message>
        <source>insertTable</source>
        <translation>插入表格</translation>
    </message>
    <message>
        <source>insertAnchor</source>
        <translation>插入链接</translation>
    </message>
    <message>
        <source>      &amp;Left</source>
        <translation>      左对齐(&amp;L)</translation>
    </message>
    <message>
        <source>      C&amp;enter</source>
        <translation>      居中(&amp;E)</translation>
    </message>
    <message>
        <source>      &amp;Right</source>
        <translation>      右对齐(&amp;R)</translation>
    </message>
    <message>
        <source>      &amp;IndentLeft</source>
        <translation>      减少缩进(&amp;I)</translation>
    </message>
    <message>
        <source>      &amp;IndentRight</source>
        <translation>      增加缩进(&amp;N)</translation>
    </message>
    <message>
        <source>      &amp;None</source>
        <translation>      无(&amp;N)</translation>
    </message>
    <message>
        <source>      Decimal</source>
        <translation>      1. 2. 3.</translation>
    </message>
    <message>
        <source>      DecimalRight</source>
        <translation>      1) 2) 3)</translation>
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
    <message>
        <source>      CNDecimal</source>
        <translation>      一、二、三、</translation>
    </message>
    <message>
        <source>      CNDecimalBracket</source>
        <translation>      (一)(二)(三)</translation>
    </message>
    <message>
        <source>Open Image</source>
        <translation>打开图片</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.bmp)</source>
        <translation>图片文件 (*.png *.jpg *.bmp)</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Nimbo mailbox PC client is running, please close and then start the U disk version!</source>
        <translation>Nimbo 邮箱电脑客户端正在运行，请关闭后再启动U盘版！</translation>
    </message>
</context>
<context>
    <name>SysSettingDialog</name>
    <message>
        <source>System Settings</source>
        <translation>系统设置</translation>
    </message>
    <message>
        <source>Convention</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>写信</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>签名</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>高级</translation>
    </message>
    <message>
        <source>Convention:</source>
        <translation>常规：</translation>
    </message>
    <message>
        <source>Program Settings:</source>
        <translation>程序设置：</translation>
    </message>
    <message>
        <source>Close the main window:</source>
        <translation>关闭主窗口：</translation>
    </message>
    <message>
        <source>MinimzieToTray:</source>
        <translation>最小化到托盘：</translation>
    </message>
    <message>
        <source>exit program:</source>
        <translation>退出程序：</translation>
    </message>
    <message>
        <source>Reroru Email Notifier:</source>
        <translation>新邮件提醒：</translation>
    </message>
    <message>
        <source>Popup window to remind</source>
        <translation>弹窗提醒</translation>
    </message>
    <message>
        <source>Play Sound</source>
        <translation>播放声音</translation>
    </message>
    <message>
        <source>Write:</source>
        <translation>写信：</translation>
    </message>
    <message>
        <source>Writing style:</source>
        <translation>写信样式：</translation>
    </message>
    <message>
        <source>Font:</source>
        <translation>字体：</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>恢复默认值</translation>
    </message>
    <message>
        <source>Reply/forward:</source>
        <translation>回复/转发：</translation>
    </message>
    <message>
        <source>Automatic reply reference the original message</source>
        <translation>回复时自动引用原始邮件</translation>
    </message>
    <message>
        <source>Reply/forward prefix:</source>
        <translation>回复/转发前缀：</translation>
    </message>
    <message>
        <source>Re:/Fw:</source>
        <translation>Re:/Fw:</translation>
    </message>
    <message>
        <source>Save:</source>
        <translation>保存：</translation>
    </message>
    <message>
        <source>Every</source>
        <translation>每隔</translation>
    </message>
    <message>
        <source>minutes automatically save draft</source>
        <translation>分钟自动保存草稿</translation>
    </message>
    <message>
        <source>Signature:</source>
        <translation>签名：</translation>
    </message>
    <message>
        <source>To enable the signature</source>
        <translation>启用签名</translation>
    </message>
    <message>
        <source>Advanced:</source>
        <translation>高级：</translation>
    </message>
    <message>
        <source>Start the password lock to lock in the client</source>
        <translation>启动锁定密码以锁定客户端</translation>
    </message>
    <message>
        <source>Change Lock Pwd</source>
        <translation>修改锁定密码</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Lock code has been removed</source>
        <translation>锁定密码已经移除</translation>
    </message>
    <message>
        <source>This desktop shows no system tray: closing the main window quits the program.</source>
        <translation>此桌面没有系统托盘：关闭主窗口即退出程序。</translation>
    </message>
</context>
<context>
    <name>ToolBar</name>
    <message>
        <source>Receive Mail</source>
        <translation>收信</translation>
    </message>
    <message>
        <source>Write Mail</source>
        <translation>写信</translation>
    </message>
    <message>
        <source>Reply</source>
        <translation>回复</translation>
    </message>
    <message>
        <source>Reply All</source>
        <translation>全部回复</translation>
    </message>
    <message>
        <source>Formard</source>
        <translation>转发</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Completely Delete</source>
        <translation>彻底删除</translation>
    </message>
    <message>
        <source>Spam</source>
        <translation>垃圾邮件</translation>
    </message>
    <message>
        <source>Readed/Unreaded</source>
        <translation>已读/未读</translation>
    </message>
    <message>
        <source>Target Star</source>
        <translation>标星</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移动</translation>
    </message>
    <message>
        <source>user setting</source>
        <translation>添加账户</translation>
    </message>
    <message>
        <source>attackment</source>
        <translation>附件</translation>
    </message>
    <message>
        <source>Accommodation Distribution</source>
        <translation>收信规则</translation>
    </message>
    <message>
        <source>Attachment Manage</source>
        <translation>附件管理</translation>
    </message>
    <message>
        <source>New folder</source>
        <translation>新建文件夹</translation>
    </message>
    <message>
        <source>rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>all mark readed</source>
        <translation>全部标为已读</translation>
    </message>
    <message>
        <source>clear folder</source>
        <translation>清空文件夹</translation>
    </message>
    <message>
        <source>import mail</source>
        <translation>导入邮件</translation>
    </message>
    <message>
        <source>export mail</source>
        <translation>导出邮件</translation>
    </message>
    <message>
        <source>up down layout</source>
        <translation>上下布局</translation>
    </message>
    <message>
        <source>only list</source>
        <translation>仅列表</translation>
    </message>
    <message>
        <source>new window open</source>
        <translation>新窗口打开</translation>
    </message>
    <message>
        <source>account setting</source>
        <translation>账户设置</translation>
    </message>
    <message>
        <source>system setting</source>
        <translation>系统设置</translation>
    </message>
    <message>
        <source>about</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>check update</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>export udisk</source>
        <translation>导出U盘</translation>
    </message>
    <message>
        <source>Offline Migration</source>
        <translation>离线迁移</translation>
    </message>
    <message>
        <source>Create Distribution Rule</source>
        <translation>创建收信规则</translation>
    </message>
    <message>
        <source>Manager Rule</source>
        <translation>管理规则</translation>
    </message>
    <message>
        <source>Receive for all accounts</source>
        <translation>收取所有账户</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Need to exit the client to continue the process</source>
        <translation>需要退出客户端才能继续</translation>
    </message>
    <message>
        <source>The backup program could not be started: %1</source>
        <translation>无法启动备份程序：%1</translation>
    </message>
    <message>
        <source>Filter rules</source>
        <translation>过滤规则</translation>
    </message>
</context>
<context>
    <name>TrayLock</name>
    <message>
        <source>Show Main Window</source>
        <translation>显示主窗口</translation>
    </message>
    <message>
        <source>Minimization</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Lock Client</source>
        <translation>锁定客户端</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Unlock Password</source>
        <translation>解锁密码</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Lock code has been removed</source>
        <translation>锁定密码已清除</translation>
    </message>
</context>
<context>
    <name>UDiskAutoLoginDialog</name>
    <message>
        <source>udisk version</source>
        <translation>（U盘版）</translation>
    </message>
    <message>
        <source>login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>release this computer</source>
        <translation>解除此电脑</translation>
    </message>
</context>
<context>
    <name>UDiskCapacityDialog</name>
    <message>
        <source>inline sync</source>
        <translation>在线同步</translation>
    </message>
    <message>
        <source>count cloud data</source>
        <translation>正在统计云端数据</translation>
    </message>
    <message>
        <source>sync now</source>
        <translation>立即同步</translation>
    </message>
    <message>
        <source>sync data num:%1</source>
        <translation>同步邮件数：%1</translation>
    </message>
    <message>
        <source>count wrong</source>
        <translation>统计失败</translation>
    </message>
    <message>
        <source>free sizee</source>
        <translation>可用空间：</translation>
    </message>
    <message>
        <source>total size</source>
        <translation>所需空间：</translation>
    </message>
    <message>
        <source>capacity shortage</source>
        <translation>（空间不足）</translation>
    </message>
</context>
<context>
    <name>UDiskDloadCopyFile</name>
    <message>
        <source>Nimboudisk</source>
        <translation>Nimbo U盘版</translation>
    </message>
    <message>
        <source>ready now:</source>
        <translation>正在准备：</translation>
    </message>
    <message>
        <source>current status:(%1/%2)</source>
        <translation>正在下载邮件：(%1/%2)</translation>
    </message>
    <message>
        <source>installing udisk now</source>
        <translation>正在安装U盘版</translation>
    </message>
    <message>
        <source>copy yonder data</source>
        <translation>正在复制邮件数据</translation>
    </message>
    <message>
        <source>load security</source>
        <translation>正在进行安全加载</translation>
    </message>
    <message>
        <source>install finish</source>
        <translation>安装完成</translation>
    </message>
    <message>
        <source>finish</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>install failed</source>
        <translation>安装失败</translation>
    </message>
    <message>
        <source>certain</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>jump</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>wait up</source>
        <translation>请稍候</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>U盘空间已满</translation>
    </message>
    <message>
        <source>the disk was removed</source>
        <translation>U盘已拔出</translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <translation>U盘为只读</translation>
    </message>
    <message>
        <source>capacity have full, should clear data</source>
        <translation>U盘空间不足，请清理数据</translation>
    </message>
    <message>
        <source>NimboYonder</source>
        <translation>Nimbo U盘版</translation>
    </message>
    <message>
        <source>have %1 mail not download</source>
        <translation>还有 %1 封邮件未下载，确定跳过吗？</translation>
    </message>
</context>
<context>
    <name>UDiskInstallWget</name>
    <message>
        <source>Nimboudisk user deal</source>
        <translation>《Nimbo U盘版用户协议》</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>next step</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>have read and agreen</source>
        <translation>我已阅读并同意</translation>
    </message>
    <message>
        <source>NimboUDisk</source>
        <translation>Nimbo U盘版</translation>
    </message>
    <message>
        <source>are you sure quit install</source>
        <translation>确定要退出安装吗？</translation>
    </message>
    <message>
        <source>Nimbo mail on your USB disk</source>
        <translation>把Nimbo邮箱装进U盘</translation>
    </message>
    <message>
        <source>Install the mail client with your accounts and mail on a USB disk,
and read your mail on any computer you plug it into.</source>
        <translation>将邮件客户端连同账户和邮件安装到U盘上，
插到任何一台电脑上都能阅读您的邮件。</translation>
    </message>
    <message>
        <source>This installation names no address of the user agreement. Ask whoever set it up to give &quot;helphost&quot; in config/serverconfig.ini.</source>
        <translation>本安装未配置用户协议的地址。请让安装配置者在 config/serverconfig.ini 中填写“helphost”。</translation>
    </message>
</context>
<context>
    <name>UDiskLoginDialog</name>
    <message>
        <source>Nimboudisk</source>
        <translation>Nimbo U盘版</translation>
    </message>
    <message>
        <source>login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>remeber password</source>
        <translation>记住此电脑</translation>
    </message>
    <message>
        <source>forget password</source>
        <translation>忘记密码</translation>
    </message>
    <message>
        <source>passwd not empty</source>
        <translation>密码不能为空</translation>
    </message>
    <message>
        <source>password is wrong%1</source>
        <translation>密码错误，还可尝试 %1 次</translation>
    </message>
    <message>
        <source>reach login failed count limit</source>
        <translation>密码错误次数过多，程序已锁定至 </translation>
    </message>
    <message>
        <source>account not existent!</source>
        <translation>账户不存在！</translation>
    </message>
    <message>
        <source>This installation names no address of the password-reset page. Ask whoever set it up to give &quot;webmailhost&quot; in config/serverconfig.ini.</source>
        <translation>本安装未配置找回密码页面的地址。请让安装配置者在 config/serverconfig.ini 中填写“webmailhost”。</translation>
    </message>
</context>
<context>
    <name>UDiskPasswdWrongDialog</name>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>not modify password</source>
        <translation>未修改过密码？</translation>
    </message>
    <message>
        <source>search password</source>
        <translation>找回密码</translation>
    </message>
    <message>
        <source>dear user, you mail %1 password is wrong</source>
        <translation>尊敬的用户，您的邮箱 %1 密码可能已在服务器端修改，请重新设置本地密码。</translation>
    </message>
</context>
<context>
    <name>UDiskSelectListDelegate</name>
    <message>
        <source>is login account</source>
        <translation>登录账号</translation>
    </message>
    <message>
        <source>set login account</source>
        <translation>设为登录账号</translation>
    </message>
</context>
<context>
    <name>UDiskSelectListModel</name>
    <message>
        <source>free capacity%1</source>
        <translation>可用 %1</translation>
    </message>
    <message>
        <source>/total capacity%1</source>
        <translation>共 %1</translation>
    </message>
</context>
<context>
    <name>UDiskSelectUserList</name>
    <message>
        <source>Nimboudisk</source>
        <translation>Nimbo U盘版</translation>
    </message>
    <message>
        <source>select account, export 1000</source>
        <translation>选择账号，每个账号导出最近1000封邮件</translation>
    </message>
    <message>
        <source>mail account</source>
        <translation>邮箱账号</translation>
    </message>
    <message>
        <source>last step</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>install</source>
        <translation>安装</translation>
    </message>
</context>
<context>
    <name>UDiskSendAllDialog</name>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>send %1 all mail</source>
        <translation>有 %1 封邮件发送失败，是否全部重新发送？</translation>
    </message>
    <message>
        <source>No Remind</source>
        <translation>不再提醒</translation>
    </message>
    <message>
        <source>send all</source>
        <translation>全部发送</translation>
    </message>
</context>
<context>
    <name>UDiskWizardSteps</name>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>now havn&apos;t Nimbo mail account</source>
        <translation>当前没有 Nimbo 邮箱账户</translation>
    </message>
    <message>
        <source>add account</source>
        <translation>添加账户</translation>
    </message>
    <message>
        <source>current off line</source>
        <translation>当前处于离线状态</translation>
    </message>
    <message>
        <source>it&apos;s have history data, vover it?</source>
        <translation>已有历史数据，是否覆盖？</translation>
    </message>
    <message>
        <source>jump</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>cover</source>
        <translation>覆盖</translation>
    </message>
</context>
<context>
    <name>UserSetDlg</name>
    <message>
        <source>account set</source>
        <translation>账户设置</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>BaseSet</source>
        <translation>基本设置</translation>
    </message>
    <message>
        <source>ServerSet</source>
        <translation>服务器设置</translation>
    </message>
    <message>
        <source>Every</source>
        <translation>每</translation>
    </message>
    <message>
        <source>Auto Save to Sender Folder</source>
        <translation>自动保存到已发送文件夹</translation>
    </message>
    <message>
        <source>mail account:</source>
        <translation>邮箱账户：</translation>
    </message>
    <message>
        <source>password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>display name:</source>
        <translation>显示名称：</translation>
    </message>
    <message>
        <source>sender name:</source>
        <translation>发件人姓名：</translation>
    </message>
    <message>
        <source>minutes Regular mail</source>
        <translation>分钟定时收取邮件</translation>
    </message>
    <message>
        <source>Server Type:</source>
        <translation>服务器类型：</translation>
    </message>
    <message>
        <source>Recipient Server</source>
        <translation>收件服务器</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>Sender Server</source>
        <translation>发件服务器</translation>
    </message>
    <message>
        <source>add new account</source>
        <translation>添加新账户</translation>
    </message>
    <message>
        <source>Should write recipientServer!</source>
        <translation>请填写收件服务器！</translation>
    </message>
    <message>
        <source>Should write senderServer!</source>
        <translation>请填写发件服务器！</translation>
    </message>
    <message>
        <source>Should write Port!</source>
        <translation>请填写端口！</translation>
    </message>
    <message>
        <source>Port number can not be 0!</source>
        <translation>端口号不能为0！</translation>
    </message>
    <message>
        <source>Should write the minutes between receptions!</source>
        <translation>请填写定时收取的间隔分钟数！</translation>
    </message>
    <message>
        <source>Do you want to delete </source>
        <translation>确定要删除 </translation>
    </message>
    <message>
        <source>Delete Account</source>
        <translation>删除账户</translation>
    </message>
</context>
<context>
    <name>Work</name>
    <message>
        <source>Cancel All</source>
        <translation>全部取消</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>完成</translation>
    </message>
</context>
<context>
    <name>WorkModel</name>
    <message>
        <source>byte</source>
        <translation>字节</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>账户</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
</context>
<context>
    <name>WorkTitleBar</name>
    <message>
        <source>work</source>
        <translation>个任务</translation>
    </message>
    <message>
        <source>finished</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>num</source>
        <translation>个</translation>
    </message>
    <message>
        <source>fail</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
</context>
</TS>
