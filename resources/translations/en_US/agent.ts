<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>ChatNoticeBar</name>
    <message>
        <source>网关未开启，请前往 TarnVane APP 开启</source>
        <translation>Gateway off. Please turn it on in the TarnVane APP</translation>
    </message>
    <message>
        <source>未登录账号，请前往 TarnVane APP 登录。</source>
        <translation>Login required. Please sign in via the TarnVane APP.</translation>
    </message>
</context>
<context>
    <name>DesktopRelay</name>
    <message>
        <source>选择文件</source>
        <translation>Choose File</translation>
    </message>
</context>
<context>
    <name>TarnVaneChatTaskTip</name>
    <message>
        <source>正在使用TarnVane自动化</source>
        <translation>TarnVane Automation Running</translation>
    </message>
</context>
<context>
    <name>TarnVaneChatTitleBar</name>
    <message>
        <source>网关已连接</source>
        <translation>Gateway connected</translation>
    </message>
    <message>
        <source>网关未连接</source>
        <translation>Gateway disconnected</translation>
    </message>
    <message>
        <source>积分：</source>
        <translation>Credit:</translation>
    </message>
    <message>
        <source>分离</source>
        <translation>Detach</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>TarnVaneChatWidget</name>
    <message>
        <source>Tarnix 已更新，需重新启动后才能使用对话。</source>
        <translation>Tarnix has been updated and must be started again to use the chat.</translation>
    </message>
    <message>
        <source>Tarnix 的安装已损坏（%1），请重新安装 Tarnix 后再使用对话。</source>
        <translation>The installation of Tarnix is damaged (%1). Reinstall Tarnix to use the chat.</translation>
    </message>
    <message>
        <source>无法加载对话所需的浏览器组件。请重新启动 Tarnix，如仍无法使用，请重新安装。</source>
        <translation>The browser component that the chat needs cannot be loaded. Start Tarnix again, and reinstall it if that does not help.</translation>
    </message>
</context>
<context>
    <name>TarnVaneTaskTakeoverTip</name>
    <message>
        <source>任务执行中</source>
        <translation>Task in Progress</translation>
    </message>
    <message>
        <source>用户接管中</source>
        <translation>In Manual Operation</translation>
    </message>
    <message>
        <source>是否手动接管任务</source>
        <translation>Execute Task Manually?</translation>
    </message>
    <message>
        <source>是否恢复任务</source>
        <translation>Resume Automation?</translation>
    </message>
    <message>
        <source>接管</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>继续任务</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>终止任务</source>
        <translation>Close task</translation>
    </message>
</context>
<context>
    <name>TaskTipView</name>
    <message>
        <source>手动接管</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>结束任务</source>
        <translation>Close task</translation>
    </message>
    <message>
        <source>任务正在执行中，是否结束？</source>
        <translation>Task is running, close it?</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>Close task</translation>
    </message>
    <message>
        <source>继续任务</source>
        <translation>Resume</translation>
    </message>
</context>
</TS>
