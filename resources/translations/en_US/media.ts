<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>VideoRenderPlayerWidget</name>
    <message>
        <source>Screenshot saved:
%1</source>
        <translation>Screenshot saved:
%1</translation>
    </message>
    <message>
        <source>Screen recording saved:
%1</source>
        <translation>Screen recording saved:
%1</translation>
    </message>
    <message>
        <source>Tarnix</source>
        <translation>Tarnix</translation>
    </message>
</context>
</TS>
