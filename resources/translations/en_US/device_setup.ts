<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>DevConfigForm</name>
    <message>
        <source>设备信息</source>
        <translation>Device Information</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>DeviceInfoPage</name>
    <message>
        <source>设备名称</source>
        <translation>Device Name</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>设备序列号</source>
        <translation>SN</translation>
    </message>
    <message>
        <source>设备存储容量</source>
        <translation>Device Storage</translation>
    </message>
    <message>
        <source>设备系统版本</source>
        <translation>Device Version</translation>
    </message>
    <message>
        <source>恢复出厂设置</source>
        <translation>Restore Factory Settings</translation>
    </message>
    <message>
        <source>删除设备</source>
        <translation>Delete Device</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>DeviceNameDialog</name>
    <message>
        <source>添加设备</source>
        <translation>Add Device</translation>
    </message>
    <message>
        <source>请为设备设置一个名称</source>
        <translation>Name your device</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Finish</translation>
    </message>
</context>
<context>
    <name>DeviceOptionsPage</name>
    <message>
        <source>禁止截屏</source>
        <translation>Screenshot Disabled</translation>
    </message>
    <message>
        <source>开启后，将屏蔽主机对本设备的桌面进行截屏或屏幕录像！</source>
        <translation>After enabling, it will block the host from taking screenshots or screen recordings of this 
device&apos;s desktop!</translation>
    </message>
    <message>
        <source>不可用：当前桌面系统无法阻止对窗口进行截屏或屏幕录像。</source>
        <translation>Not available: this desktop cannot keep a window out of screenshots and screen recordings.</translation>
    </message>
    <message>
        <source>关闭设备窗口</source>
        <translation>Close Device Window</translation>
    </message>
    <message>
        <source>进程在后台保持运行，持续维持网络、音频等服务正常运行。</source>
        <translation>Run in background to keep network, audio and related services alive.</translation>
    </message>
    <message>
        <source>直接关闭</source>
        <translation>Direct Close</translation>
    </message>
    <message>
        <source>进程关闭，设备处于独立运行状态（无网络等服务）。</source>
        <translation>Close the process. The device will run independently without network and other services.</translation>
    </message>
</context>
<context>
    <name>InitSeedDialog</name>
    <message>
        <source>选择二维码图片</source>
        <translation>Choose QR code</translation>
    </message>
    <message>
        <source>二维码图片 (*.png);;二维码图片 (*.jpg);;二维码图片 (*);</source>
        <translation>QR Code (*.png);;QR Code (*.jpg);;QR Code (*);</translation>
    </message>
</context>
<context>
    <name>PasswordDialog</name>
    <message>
        <source>密码错误，请重试</source>
        <translation>Wrong password. Try again</translation>
    </message>
    <message>
        <source>重试超次数，请 </source>
        <translation>Max retries exceeded, please try again after </translation>
    </message>
    <message>
        <source> 秒后再试</source>
        <translation> seconds</translation>
    </message>
</context>
<context>
    <name>PatternPasswordDialog</name>
    <message>
        <source>请输入设备密码</source>
        <translation>Please enter the password</translation>
    </message>
</context>
<context>
    <name>PinPasswordDialog</name>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>设备密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>请输入PIN码</source>
        <translation>Please enter PIN code</translation>
    </message>
    <message>
        <source>PIN码：</source>
        <translation>PIN Code:</translation>
    </message>
    <message>
        <source>请输入设备密码</source>
        <translation>Please enter the password</translation>
    </message>
    <message>
        <source>添加设备</source>
        <translation>Add Device</translation>
    </message>
    <message>
        <source>6位添加密码：</source>
        <translation>Setup code:</translation>
    </message>
</context>
<context>
    <name>ProductKeyForm</name>
    <message>
        <source>添加设备</source>
        <translation>Add Device</translation>
    </message>
    <message>
        <source>请扫描二维码或输入产品密钥</source>
        <translation>Please scan the QR code or enter the product key</translation>
    </message>
    <message>
        <source>密钥</source>
        <translation>Product key</translation>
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
    <name>ScanQRWidget</name>
    <message>
        <source>没有可用的相机，请从相册选择二维码图片</source>
        <translation>No camera is available. Choose a picture of the QR code from the gallery.</translation>
    </message>
    <message>
        <source>相册</source>
        <translation>Gallery</translation>
    </message>
    <message>
        <source>切换相机</source>
        <translation>Choose Camera</translation>
    </message>
    <message>
        <source>选择二维码图片</source>
        <translation>Choose QR code</translation>
    </message>
    <message>
        <source>二维码图片 (*.png *.jpg *.jpeg *.svg *.webp *.tif *tiff);;二维码图片 (*);</source>
        <translation>QR Code (*.png *.jpg *.jpeg *.svg *.webp *.tif *tiff);;QR Code (*);</translation>
    </message>
    <message>
        <source>Tarnix 已更新，需重新启动后才能扫描二维码。
请返回并输入产品密钥。</source>
        <translation>Tarnix has been updated and must be started again to scan QR codes.
Please go back and type the product key.</translation>
    </message>
    <message>
        <source>Tarnix 的安装已损坏（%1），请重新安装 Tarnix。
现在请返回并输入产品密钥。</source>
        <translation>The installation of Tarnix is damaged (%1). Reinstall Tarnix to scan QR codes.
For now, please go back and type the product key.</translation>
    </message>
    <message>
        <source>二维码识别不可用。
请返回并输入产品密钥。</source>
        <translation>QR code recognition is not available.
Please go back and type the product key.</translation>
    </message>
</context>
</TS>
