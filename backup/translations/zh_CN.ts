<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>RemovalFile</name>
    <message>
        <source>Nimboremoval</source>
        <translation>离线迁移</translation>
    </message>
    <message>
        <source>ready now:</source>
        <translation>正在准备：</translation>
    </message>
    <message>
        <source>finish</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>backup failed: </source>
        <translation>备份失败：</translation>
    </message>
    <message>
        <source>close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>SelectPathDlg</name>
    <message>
        <source>Nimboremoval</source>
        <translation>离线迁移</translation>
    </message>
    <message>
        <source>need capacity</source>
        <translation>所需空间：</translation>
    </message>
    <message>
        <source>change path</source>
        <translation>更改路径</translation>
    </message>
    <message>
        <source>start removal</source>
        <translation>开始迁移</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>Nimbo mail removal</source>
        <translation>Nimbo 邮箱离线迁移</translation>
    </message>
    <message>
        <source>need larger</source>
        <translation>所选位置的可用空间不足，请选择空间更大的位置</translation>
    </message>
</context>
</TS>
