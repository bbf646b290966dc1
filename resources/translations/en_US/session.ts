<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>TarnixDevice</name>
    <message>
        <source>恢复出厂设置</source>
        <translation>Factory Restore</translation>
    </message>
    <message>
        <source>恢复出厂设置后，所有的数据都会清除！

</source>
        <translation>Warning: All data will be completely erased 
following a factory reset!

</translation>
    </message>
    <message>
        <source>设备将需要重新绑定，是否继续？</source>
        <translation>Device requires re-binding. Continue?</translation>
    </message>
    <message>
        <source>删除设备</source>
        <translation>Delete Device</translation>
    </message>
    <message>
        <source>设备删除后，如再次使用设备，

需要重新绑定，是否继续</source>
        <translation>After the device is deleted, you will need to 
re-bind it. If you use the device again.Do you 
want to continue</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>设备已解绑，请移除设备</source>
        <translation>The device has been unbound. Please remove it</translation>
    </message>
    <message>
        <source>无法删除本机保存的设备密钥</source>
        <translation>The device&apos;s key could not be deleted from this computer</translation>
    </message>
    <message>
        <source>设备通信失败，请重新插入设备后再试</source>
        <translation>Cannot communicate with the device.
Plug it in again and retry.</translation>
    </message>
    <message>
        <source>设备没有应答，可能已经恢复出厂设置。

设备下次连接时，Tarnix会确认结果。</source>
        <translation>The device did not answer, and may have been
reset to its factory settings.

Tarnix will find out when the device next connects.</translation>
    </message>
    <message>
        <source>设备已经恢复出厂设置，
本机已删除它的绑定和密钥。

如需使用，请重新绑定设备。</source>
        <translation>The device has been reset to its factory settings.
This computer has deleted its binding and key.

Bind the device again to use it.</translation>
    </message>
    <message>
        <source>设备没有恢复出厂设置，数据仍保留在设备上。</source>
        <translation>The device was not reset to its factory settings:
its data is still on it.</translation>
    </message>
</context>
</TS>
