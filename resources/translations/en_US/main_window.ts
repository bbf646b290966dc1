<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>DeviceCard</name>
    <message>
        <source>未连接</source>
        <translation>Not Connected</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>新设备</source>
        <translation>New Device</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>请插入Tarnix设备</source>
        <translation>Plug the Tarnix device</translation>
    </message>
    <message>
        <source> 关机</source>
        <translation> Shut Down</translation>
    </message>
    <message>
        <source> 重启</source>
        <translation> Reboot</translation>
    </message>
    <message>
        <source> 进入设备</source>
        <translation> Enter</translation>
    </message>
    <message>
        <source> 添加设备</source>
        <translation> Add Device</translation>
    </message>
    <message>
        <source>  检测到设备上次未正常关机，可能导致数据丢失或系统异常。请先完成系统关机，再断开电源或拔出设备。</source>
        <translation>  Improper unplug detected. Risk of data loss or system failure. Shutdown the device before unplugging.</translation>
    </message>
    <message>
        <source>兼容模式</source>
        <translation>Compatibility Mode</translation>
    </message>
    <message>
        <source>请在插入设备前提前开启兼容模式。</source>
        <translation>please turn on Compatibility Mode before inserting device.</translation>
    </message>
    <message>
        <source>设备搭载独立八核CPU、内存与高速存储。设备开机启动或高负载运行时，瞬时峰值电流可达1A。受主机供电规格限制，部分主机供电能力不足，可能导致设备无法正常启动或意外重启。开启兼容模式后，设备会自动降低功耗与性能负载，适配低供电能力主机，保障长期稳定使用。若您的设备出现以上现象，请在插入设备前提前开启兼容模式。</source>
        <translation>The device is equipped with a dedicated 8-core CPU, RAM and high-speed storage. Its peak instantaneous current can reach 1A during startup or high-load operation. Restricted by the power supply specifications of host devices, insufficient power output on certain devices may lead to boot failure or unexpected reboots of device. With Compatibility Mode enabled, the device will automatically reduce power consumption and performance load to adapt to low-power hosts and maintain long-term stable operation. If you encounter the above issues on your host device, please turn on Compatibility Mode before inserting device.</translation>
    </message>
    <message>
        <source>兼容模式开启后，设备将以低功耗模式运行，降低供电负载，适配主机供电不足的场景。此模式会适当限制性能、降低运行速度。请先更新设备固件版本到1.7.12或以上。拔出设备后，再开启该功能。是否立即开启兼容模式？</source>
        <translation>After enabling Compatibility Mode, the device will operate in low-power mode to reduce power consumption and adapt to scenarios with insufficient host power supply. This mode will limit performance and reduce operating speed accordingly. Please update your device firmware to version 1.7.12 or later first. Disconnect device, then enable this function. Enable Compatibility Mode now?</translation>
    </message>
</context>
<context>
    <name>DevicePrompts</name>
    <message>
        <source>提示</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>设备 USB 通信异常，请拔下设备重新接入。</source>
        <translation>Abnormal USB connection detected.
Please reconnect your device and try again.</translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <source>欢迎使用Tarnix</source>
        <translation>Welcome to Tarnix</translation>
    </message>
    <message>
        <source>请插入Tarnix设备</source>
        <translation>Plug the Tarnix device</translation>
    </message>
    <message>
        <source>更多Tarnix信息 &gt;</source>
        <translation>Learn more about Tarnix &gt;</translation>
    </message>
    <message>
        <source>若未检测到设备，请按以下顺序检查</source>
        <translation>No device detected! Check steps</translation>
    </message>
    <message>
        <source>1、插入Tarnix设备到宿主机USB口</source>
        <translation>1.Plug the Tarnix device into the USB port.</translation>
    </message>
    <message>
        <source>2、如超过15秒仍没有连接提示，重新拔插Tarnix设备</source>
        <translation>2.Replug if no prompt after 15 seconds.</translation>
    </message>
    <message>
        <source>无法检测设备：未设置 USB 标识</source>
        <translation>No device can be detected: its USB ids are not set</translation>
    </message>
    <message>
        <source>请在 %1 中设置 usb/ids</source>
        <translation>Set usb/ids in %1</translation>
    </message>
</context>
<context>
    <name>form</name>
    <message>
        <source>应用设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>配置设置</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>桌面没有最小化窗口</source>
        <translation>The desktop did not minimize the window</translation>
    </message>
    <message>
        <source>设备已拔出，设备窗口已关闭</source>
        <translation>The device was unplugged, and its window has closed</translation>
    </message>
</context>
</TS>
