<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AboutPage</name>
    <message>
        <source>检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>常见问题</source>
        <translation>FAQs</translation>
    </message>
    <message>
        <source>使用手册</source>
        <translation>User Manual</translation>
    </message>
    <message>
        <source>支持邮箱</source>
        <translation>Support email</translation>
    </message>
    <message>
        <source>异常反馈</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>反馈</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>法律信息</source>
        <translation>Legal information</translation>
    </message>
    <message>
        <source>隐私政策</source>
        <translation>Privacy Policy</translation>
    </message>
    <message>
        <source>软件使用许可协议</source>
        <translation>Software License</translation>
    </message>
    <message>
        <source>未在 product.ini 中设置</source>
        <translation>Not set in product.ini</translation>
    </message>
</context>
<context>
    <name>ConfigPage</name>
    <message>
        <source>应用设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>当前文件夹为只读或权限受限，无法保存。请选择有写入权限的文件夹，或以管理员身份运行Tarnix。</source>
        <translation>The current folder is read-only or permission restricted. Unable to save. Please select a folder with write permissions or run Tarnix as Administrator.</translation>
    </message>
</context>
<context>
    <name>MessageWidget</name>
    <message>
        <source>%1条新消息</source>
        <translation>%1 new</translation>
    </message>
</context>
<context>
    <name>PressedKeyLineEdit</name>
    <message>
        <source>点击设置快捷键</source>
        <translation>Press shortcut</translation>
    </message>
</context>
<context>
    <name>SettingsForm</name>
    <message>
        <source>语言设置</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>备份文件存储位置</source>
        <translation>Backup File Storage Location</translation>
    </message>
    <message>
        <source>退出设备全屏快捷键</source>
        <translation>Exit fullscreen mode shortcut</translation>
    </message>
    <message>
        <source>建议设为自定义专属快捷键，避开系统及通用默认快捷键，避免与键盘正常操作冲突</source>
        <translation>Please set a custom shortcut and avoid common/system hotkeys to prevent keyboard operation conflicts.</translation>
    </message>
    <message>
        <source>关闭主控窗口</source>
        <translation>Close Main Window</translation>
    </message>
    <message>
        <source>开机自动启动</source>
        <translation>Auto-start on Startup</translation>
    </message>
    <message>
        <source>启用后，系统开机时自动启动</source>
        <translation>After being enabled, the system will auto-start on startup</translation>
    </message>
    <message>
        <source>日志记录</source>
        <translation>Debug Logs</translation>
    </message>
    <message>
        <source>启用后，应用将自动记录操作日志</source>
        <translation>After being enabled, the application will automatically record operation logs</translation>
    </message>
    <message>
        <source>禁止截屏</source>
        <translation>Screenshot Disabled</translation>
    </message>
    <message>
        <source>开启后，将屏蔽主机对本设备的桌面进行截屏或屏幕录像！</source>
        <translation>After enabling, it will block the host from taking screenshots or screen recordings of this device&apos;s desktop!</translation>
    </message>
    <message>
        <source>退出Tarnix</source>
        <translation>Quit Tarnix</translation>
    </message>
</context>
<context>
    <name>TrayMessageManager</name>
    <message>
        <source>取消闪烁</source>
        <translation>Stop blinking</translation>
    </message>
</context>
<context>
    <name>frmTray</name>
    <message>
        <source>主界面</source>
        <translation>Tarnix</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>未读消息</source>
        <translation>Unread messages</translation>
    </message>
</context>
</TS>
