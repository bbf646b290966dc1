<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>VideoRenderPlayerWidget</name>
    <message>
        <source>Screenshot saved:
%1</source>
        <translation>屏幕截图已保存：
%1</translation>
    </message>
    <message>
        <source>Screen recording saved:
%1</source>
        <translation>屏幕录制已保存：
%1</translation>
    </message>
    <message>
        <source>Tarnix</source>
        <translation>Tarnix</translation>
    </message>
</context>
</TS>
