<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>WContactInfoDialog</name>
    <message>
        <source>Contact</source>
        <translation>联系人</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>邮件地址</translation>
    </message>
</context>
<context>
    <name>WSelectContactDialog</name>
    <message>
        <source>Select Contacts</source>
        <translation>选择联系人</translation>
    </message>
    <message>
        <source>Search contacts</source>
        <translation>搜索联系人</translation>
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
</context>
</TS>
