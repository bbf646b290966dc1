<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Supervision</name>
    <message>
        <source>Tarnix 在此无法受到看护：如果它崩溃，将不会自动重新启动。</source>
        <translation>Tarnix cannot be supervised here: if it crashes, it will not be started again by itself.</translation>
    </message>
    <message>
        <source>Tarnix 多次崩溃后已停止自动重新启动。如果问题仍然存在，请提交反馈。</source>
        <translation>Tarnix stopped restarting after repeated crashes. If the problem remains, please send feedback.</translation>
    </message>
    <message>
        <source>Tarnix 已在运行并使用数据文件夹 %1（也许在另一个会话中）。请先退出那个 Tarnix。</source>
        <translation>Tarnix already runs over the data folder %1 (perhaps in another session). Quit that Tarnix first.</translation>
    </message>
</context>
</TS>
