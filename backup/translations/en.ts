<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>RemovalFile</name>
    <message>
        <source>Nimboremoval</source>
        <translation>Offline Migration</translation>
    </message>
    <message>
        <source>ready now:</source>
        <translation>Preparing:</translation>
    </message>
    <message>
        <source>backup failed: </source>
        <translation>Backup failed: </translation>
    </message>
</context>
<context>
    <name>SelectPathDlg</name>
    <message>
        <source>Nimboremoval</source>
        <translation>Offline Migration</translation>
    </message>
    <message>
        <source>need capacity</source>
        <translation>Space needed: </translation>
    </message>
    <message>
        <source>change path</source>
        <translation>Change Folder</translation>
    </message>
    <message>
        <source>start removal</source>
        <translation>Start Migration</translation>
    </message>
    <message>
        <source>Nimbo mail removal</source>
        <translation>Nimbo Mail migration</translation>
    </message>
    <message>
        <source>need larger</source>
        <translation>There is not enough free space there: please choose a larger drive.</translation>
    </message>
</context>
</TS>
