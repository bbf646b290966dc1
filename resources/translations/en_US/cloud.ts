<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>FeedbackDialog</name>
    <message>
        <source>提交成功</source>
        <translation>Submitted successfully</translation>
    </message>
    <message>
        <source>感谢你对Tarnix的关注与支持，我们会认真处理你的反馈，尽快
修复和完善相关功能。</source>
        <translation>Thank you for your attention and support to Tarnix. We will
carefully handle your feedback and fix and improve the
relevant functions as soon as possible.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>提交失败</source>
        <translation>Submission failed</translation>
    </message>
    <message>
        <source>反馈提交失败，请检查网络连接后重试</source>
        <translation>Failed to submit feedback. Please check your network
connection and try again</translation>
    </message>
    <message>
        <source>返回重试</source>
        <translation>Return and retry</translation>
    </message>
    <message>
        <source>已提交，但未附日志和图片</source>
        <translation>Submitted without logs and pictures</translation>
    </message>
    <message>
        <source>反馈已提交，但日志和图片未能上传。
请稍后再次提交，以便发送日志和图片。</source>
        <translation>Your feedback was submitted, but its logs and pictures could
not be uploaded. Please submit again later to send them.</translation>
    </message>
</context>
<context>
    <name>PictureAddBoxWidget</name>
    <message>
        <source>请选择图片</source>
        <translation>Choose picture</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>无法读取该图片</source>
        <translation>This picture cannot be read</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>当前版本</source>
        <translation>Current version</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Update Now</translation>
    </message>
    <message>
        <source>更新内容</source>
        <translation>Release Notes</translation>
    </message>
    <message>
        <source>最新版本</source>
        <translation>New version</translation>
    </message>
    <message>
        <source>发现最新版本</source>
        <translation>Latest Version</translation>
    </message>
    <message>
        <source>下载中：</source>
        <translation>Downloading: </translation>
    </message>
    <message>
        <source>新版本</source>
        <translation>New version</translation>
    </message>
    <message>
        <source>立即安装</source>
        <translation>Install Now</translation>
    </message>
</context>
<context>
    <name>UpdateFlow</name>
    <message>
        <source>无法检查更新：未在 product.ini 中设置服务器</source>
        <translation>Cannot check for updates: product.ini names no server</translation>
    </message>
    <message>
        <source>无法检查更新：此版本未内置更新公钥</source>
        <translation>Cannot check for updates: this build has no update key</translation>
    </message>
    <message>
        <source>检查更新失败，请稍后重试</source>
        <translation>The update check failed. Try again later</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Latest version installed</translation>
    </message>
</context>
<context>
    <name>frmFeedback</name>
    <message>
        <source>异常反馈</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>反馈类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>问题描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>联系方式</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>联系人</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>日志上传</source>
        <translation>Upload Logs</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>反馈类型不能为空</source>
        <translation>Feedback type is required</translation>
    </message>
    <message>
        <source>反馈内容不能为空</source>
        <translation>Description is required</translation>
    </message>
    <message>
        <source>联系方式不能为空</source>
        <translation>Contact information is required</translation>
    </message>
    <message>
        <source>请选择反馈类型</source>
        <translation>Choose feedback type</translation>
    </message>
    <message>
        <source>问题</source>
        <translation>Issue</translation>
    </message>
    <message>
        <source>建议</source>
        <translation>Suggestions</translation>
    </message>
    <message>
        <source>请描述您遇到的问题</source>
        <translation>Describe your issue or suggestion...</translation>
    </message>
    <message>
        <source>请留下您的手机号或邮箱</source>
        <translation>Phone/Email</translation>
    </message>
    <message>
        <source>请留下您的姓名</source>
        <translation>Name for contact</translation>
    </message>
    <message>
        <source>提交反馈</source>
        <translation>Submit</translation>
    </message>
    <message>
        <source>正在提交意见反馈</source>
        <translation>Feedback is being submitted</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>请选择反馈类型
并填写意见及联系方式</source>
        <translation>Please select the feedback type
Fill in your comments and contact information</translation>
    </message>
    <message>
        <source>无法提交反馈：
未在 product.ini 中设置服务器</source>
        <translation>Feedback cannot be sent:
product.ini names no server</translation>
    </message>
    <message>
        <source>此版本未内置加密公钥，无法发送日志和图片。
请关闭日志上传并移除图片后重试</source>
        <translation>This build has no key to encrypt attachments.
Turn off the logs and remove the pictures.</translation>
    </message>
    <message>
        <source>Windows客户端</source>
        <translation>Windows Client</translation>
    </message>
</context>
</TS>
