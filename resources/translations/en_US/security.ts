<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AuthFlow</name>
    <message>
        <source>产品配置不完整，无法连接设备：
%1</source>
        <translation>The product settings are incomplete:
%1</translation>
    </message>
    <message>
        <source>设备当前无法添加，请重新插入设备后再试</source>
        <translation>The device cannot be added right now. Plug it in again and retry.</translation>
    </message>
    <message>
        <source>产品密钥错误，请重试</source>
        <translation>Wrong product key. Try again.</translation>
    </message>
    <message>
        <source>添加密码已失效，请重新获取</source>
        <translation>The setup code has expired. Please get a new one.</translation>
    </message>
    <message>
        <source>添加密码错误次数过多，设备绑定失败</source>
        <translation>The device was not added: too many wrong setup codes.</translation>
    </message>
    <message>
        <source>设备绑定失败，请重试</source>
        <translation>The device could not be added. Try again.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>设备通信失败，请重新插入设备后再试</source>
        <translation>Cannot communicate with the device. Plug it in again and retry.</translation>
    </message>
    <message>
        <source>没有摄像头的使用权限</source>
        <translation>Access to the camera was denied.</translation>
    </message>
    <message>
        <source>未找到摄像头</source>
        <translation>No camera was found.</translation>
    </message>
    <message>
        <source>无法打开所选图片</source>
        <translation>The chosen picture cannot be opened.</translation>
    </message>
    <message>
        <source>图片中未找到二维码</source>
        <translation>No QR code was found in the picture.</translation>
    </message>
    <message>
        <source>请输入有效的产品密钥</source>
        <translation>Please enter a valid product key.</translation>
    </message>
    <message>
        <source>恢复出厂设置</source>
        <translation>Factory Restore</translation>
    </message>
    <message>
        <source>请扫描二维码或输入产品密钥以确认</source>
        <translation>Scan the QR code or enter the product key to confirm</translation>
    </message>
    <message>
        <source>设备要求的添加密码校验运算量超出了本机的限制，无法在这台电脑上添加此设备</source>
        <translation>The device asks for a setup-code check that needs more computing than this computer allows, so it cannot be added here.</translation>
    </message>
</context>
</TS>
