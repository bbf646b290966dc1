<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>DeviceNameDialog</name>
    <message>
        <source>添加设备</source>
        <translation>Add Device</translation>
    </message>
    <message>
        <source>请为设备设置一个名称</source>
        <translation>Name your  device</translation>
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
        <translation>Setup-code:</translation>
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
</context>
</TS>
