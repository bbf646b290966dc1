<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>CloseChoice</name>
    <message>
        <source>最小化到系统托盘</source>
        <translation>Minimize to system tray</translation>
    </message>
    <message>
        <source>最小化窗口</source>
        <translation>Minimize the window</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>提示</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>当前设备己关机，请移出设备</source>
        <translation>The device is currently powered off. Please remove it</translation>
    </message>
    <message>
        <source>设备已解绑，请移除设备</source>
        <translation>The device has been unbound. Please remove it</translation>
    </message>
    <message>
        <source>恢复成功</source>
        <translation>Restore Successful</translation>
    </message>
    <message>
        <source>恢复出厂设置成功，请重新添加使用</source>
        <translation>Reset successful. Re-add device to use</translation>
    </message>
    <message>
        <source>恢复失败</source>
        <translation>Restore Failed</translation>
    </message>
    <message>
        <source>恢复出厂设置失败，请检查密码是否正确</source>
        <translation>Failed to factory reset
Please check the product key</translation>
    </message>
    <message>
        <source>操作取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>恢复出厂设置已取消</source>
        <translation>Factory reset has been cancelled</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation>Download Failed</translation>
    </message>
    <message>
        <source>更新文件下载失败，请检查网络后重试</source>
        <translation>Failed to download update file. Check your network and try
again</translation>
    </message>
    <message>
        <source>正在删除</source>
        <translation>Deleting</translation>
    </message>
    <message>
        <source>正在删除中，请不要移除设备</source>
        <translation>Deleting,please do not remove the device</translation>
    </message>
    <message>
        <source>正在恢复</source>
        <translation>Restoring</translation>
    </message>
    <message>
        <source>正在恢复出厂设置，请不要移除设备</source>
        <translation>Restoring factory settings, please do not remove the device</translation>
    </message>
    <message>
        <source>删除完成</source>
        <translation>Delete Successful</translation>
    </message>
    <message>
        <source>设备已删除，请移出设备</source>
        <translation>Device has been removed. Please remove the device.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>更新失败</source>
        <translation>Update Failed</translation>
    </message>
    <message>
        <source>无法验证此更新，因此未安装</source>
        <translation>The update could not be verified, so it was not installed</translation>
    </message>
    <message>
        <source>无法启动此更新，因此未安装</source>
        <translation>The update could not be started, so it was not installed</translation>
    </message>
</context>
<context>
    <name>NmDialog</name>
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
    <name>StringPasswordWidget</name>
    <message>
        <source>确定</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>TextConfirmDialog</name>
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
    <name>WebLinks</name>
    <message>
        <source>product.ini 中未设置网站地址</source>
        <translation>No web site is set in product.ini</translation>
    </message>
    <message>
        <source>无法在浏览器中打开 %1</source>
        <translation>Cannot open %1 in a browser</translation>
    </message>
    <message>
        <source>无法在文件管理器中打开 %1</source>
        <translation>Cannot open %1 in a file manager</translation>
    </message>
</context>
</TS>
