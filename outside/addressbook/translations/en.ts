<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>WSelectContactDialog</name>
    <message>
        <source>CC</source>
        <translation>Cc</translation>
    </message>
    <message>
        <source>BCC</source>
        <translation>Bcc</translation>
    </message>
</context>
</TS>
