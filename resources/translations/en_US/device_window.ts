<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AuthPage</name>
    <message>
        <source>请输入密码</source>
        <translation>Enter password</translation>
    </message>
    <message>
        <source>正在验证密码……</source>
        <translation>Verifying password...</translation>
    </message>
    <message>
        <source>密码错误，请重试</source>
        <translation>Incorrect password
Try again.</translation>
    </message>
    <message>
        <source>请在%1秒钟后重试</source>
        <translation>Max retries exceeded
please try again after %1 seconds</translation>
    </message>
    <message>
        <source>设备要求的密码校验运算量超出了本机的限制，
无法在这台电脑上解锁</source>
        <translation>The device asks for a password check that needs more computing than this computer allows, so it cannot be unlocked here.</translation>
    </message>
    <message>
        <source>设备没有应答，请重试</source>
        <translation>The device did not answer
Try again.</translation>
    </message>
</context>
<context>
    <name>DismissDialog</name>
    <message>
        <source>关闭提示</source>
        <translation>Dismiss</translation>
    </message>
    <message>
        <source>直接关闭</source>
        <translation>Direct Close</translation>
    </message>
    <message>
        <source>退出Tarnix</source>
        <translation>Quit Tarnix</translation>
    </message>
    <message>
        <source>不再提醒</source>
        <translation>Don&apos;t show again</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>FolderWarning</name>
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
    <name>FullScreenMode</name>
    <message>
        <source>按 %1 键退出全屏</source>
        <translation>Please press %1 to exit full screen</translation>
    </message>
</context>
<context>
    <name>MediaMenuWidget</name>
    <message>
        <source>图片</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>录像</source>
        <translation>Videos</translation>
    </message>
</context>
<context>
    <name>RotateWidget</name>
    <message>
        <source>竖屏</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>横屏</source>
        <translation>Landscape</translation>
    </message>
</context>
<context>
    <name>ShareSwitch</name>
    <message>
        <source>共享文件夹</source>
        <translation>Shared Folder</translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation>Choose Folder</translation>
    </message>
</context>
<context>
    <name>SplashPage</name>
    <message>
        <source>Tarnix
随身设备  由您做主
设备正在启动，请稍候</source>
        <translation>Tarnix
Your device, your rules
The device is starting, please wait</translation>
    </message>
    <message>
        <source>一个窗口，一台设备
设备屏幕显示在电脑窗口中
使用键盘和鼠标操作
声音由电脑播放
可随时截图或录屏
*&quot;接上电脑，接着上次继续&quot;*</source>
        <translation>One window, one device.
The device&apos;s screen appears on your computer.
*Keyboard and mouse* work as usual.
Sound plays on your speakers.
*&quot;Connect it and carry on where you left off&quot;*</translation>
    </message>
    <message>
        <source>数据留在设备上
*加密保存*，输入密码后方可解锁

只有已绑定的电脑才能启动设备
密码不会离开这台电脑</source>
        <translation>Data stays on the device.
*Stored encrypted.*
Unlocked only by your password.
Only *a bound computer* can start the device.
The password never leaves this computer.</translation>
    </message>
    <message>
        <source>共享由您决定
文件夹、剪贴板和麦克风各有开关
在Tarnix窗口中即可*随时开启或关闭*</source>
        <translation>You choose what to share.
Each of *folder, clipboard and microphone*
has a switch of its own in the window.
Change it at any time.</translation>
    </message>
    <message>
        <source>借用电脑的网络
设备通过电脑的网络连接上网
*无需另行配置*</source>
        <translation>*Uses your computer&apos;s network.*
The device goes online through this computer.
There is nothing to set up.</translation>
    </message>
    <message>
        <source>拔出前请先关机
在窗口中关闭设备后再拔出，以免丢失数据</source>
        <translation>Shut down before removing.
Shut the device down from its window first.
*That keeps your data safe.*</translation>
    </message>
    <message>
        <source>系统正在更新，预计需要 5 分钟，请耐心等待。
更新期间请勿断电。</source>
        <translation>System updating, please wait. This may take up
to 5 minutes. Do not power off the device.</translation>
    </message>
</context>
<context>
    <name>StartFailurePage</name>
    <message>
        <source>设备没有应答，屏幕未能启动</source>
        <translation>The device did not answer,
so its screen could not start.</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Try Again</translation>
    </message>
</context>
<context>
    <name>TransferPathChooser</name>
    <message>
        <source>选择文件夹</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Choose File</translation>
    </message>
</context>
<context>
    <name>WindowControls</name>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>主页</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>切换任务</source>
        <translation>Recent</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Shut Down</translation>
    </message>
    <message>
        <source>重启</source>
        <translation>Reboot</translation>
    </message>
    <message>
        <source>旋转屏幕</source>
        <translation>Rotate Screen</translation>
    </message>
    <message>
        <source>常见问题</source>
        <translation>FAQ</translation>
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
    <message>
        <source>显示侧边栏</source>
        <translation>Display sidebar</translation>
    </message>
    <message>
        <source>隐藏侧边栏</source>
        <translation>Hide sidebar</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>截屏</source>
        <translation>Screenshot</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Screen Recording</translation>
    </message>
    <message>
        <source>相册</source>
        <translation>Photo Album</translation>
    </message>
    <message>
        <source>播放声音</source>
        <translation>Play Sound</translation>
    </message>
    <message>
        <source>剪切板</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>共享文件夹</source>
        <translation>Shared Folder</translation>
    </message>
    <message>
        <source>TarnVane</source>
        <translation>TarnVane</translation>
    </message>
</context>
<context>
    <name>WindowPopups</name>
    <message>
        <source>桌面没有最小化窗口</source>
        <translation>The desktop did not minimize the window</translation>
    </message>
</context>
<context>
    <name>os_ConfirmDialog</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Shut Down</translation>
    </message>
    <message>
        <source>立即关机</source>
        <translation>Shut Down Now</translation>
    </message>
    <message>
        <source>您的Tarnix将在 %1 秒后关机。</source>
        <translation>Tarnix will shut down in %1 seconds.</translation>
    </message>
    <message>
        <source>重启</source>
        <translation>Reboot</translation>
    </message>
    <message>
        <source>立即重启</source>
        <translation>Reboot Now</translation>
    </message>
    <message>
        <source>您的Tarnix将在 %1 秒后重启。</source>
        <translation>Tarnix will reboot in %1 seconds.</translation>
    </message>
    <message>
        <source>确认关闭</source>
        <translation>Turn Off</translation>
    </message>
    <message>
        <source>麦克风关闭后，TarnVane将无法获取
音频输入，语音录制、收音相关功能会
失效，是否确认关闭麦克风输入？</source>
        <translation>With the microphone off, TarnVane
cannot capture audio. Voice recording
and audio capture will stop working.
Are you sure you want to turn off
the microphone input?</translation>
    </message>
</context>
</TS>
