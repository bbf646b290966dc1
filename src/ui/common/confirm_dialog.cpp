#include "ui/common/confirm_dialog.h"

#include "core/app_signals.h"
#include "core/language_manager.h"
#include "ui/common/styling.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kTurnDurationMs = 1200;

constexpr auto kCautionIcon = ":/resources/icon/dialogwarning.png";
constexpr auto kCompleteIcon = ":/resources/icon/complete.png";
constexpr auto kFailureIcon = ":/resources/icon/warning.png";
constexpr auto kInfoIcon = ":/resources/icon/dialoginfo.png";
constexpr auto kWaitIcon = ":/resources/icon/waitLoading.png";
constexpr auto kPromptTitle = QT_TRANSLATE_NOOP("ConfirmDialog", "提示");

struct Notice {
    int type;
    const char* icon;
    const char* title;
    const char* text; ///< Null keeps the text that is shown.
};

constexpr Notice kUnknownNotice = {-1, kCautionIcon, kPromptTitle, nullptr};

constexpr Notice kNotices[] = {
    {ConfirmDialog::DeviceShutDown, kCautionIcon, kPromptTitle,
     QT_TRANSLATE_NOOP("ConfirmDialog", "当前设备己关机，请移出设备")},
    {ConfirmDialog::DeviceUnbound, kCautionIcon, kPromptTitle,
     QT_TRANSLATE_NOOP("ConfirmDialog", "设备已解绑，请移除设备")},
    {ConfirmDialog::ResetSucceeded, kCompleteIcon, QT_TRANSLATE_NOOP("ConfirmDialog", "恢复成功"),
     QT_TRANSLATE_NOOP("ConfirmDialog", "恢复出厂设置成功，请重新添加使用")},
    {ConfirmDialog::ResetFailed, kFailureIcon, QT_TRANSLATE_NOOP("ConfirmDialog", "恢复失败"),
     QT_TRANSLATE_NOOP("ConfirmDialog", "恢复出厂设置失败，请检查密码是否正确")},
    {ConfirmDialog::ResetCancelled, kInfoIcon, QT_TRANSLATE_NOOP("ConfirmDialog", "操作取消"),
     QT_TRANSLATE_NOOP("ConfirmDialog", "恢复出厂设置已取消")},
    {ConfirmDialog::DownloadFailed, kFailureIcon, QT_TRANSLATE_NOOP("ConfirmDialog", "下载失败"),
     QT_TRANSLATE_NOOP("ConfirmDialog", "更新文件下载失败，请检查网络后重试")},
    {ConfirmDialog::UpdateUnverified, kFailureIcon, QT_TRANSLATE_NOOP("ConfirmDialog", "更新失败"),
     QT_TRANSLATE_NOOP("ConfirmDialog", "无法验证此更新，因此未安装")},
    {ConfirmDialog::UpdateNotStarted, kFailureIcon, QT_TRANSLATE_NOOP("ConfirmDialog", "更新失败"),
     QT_TRANSLATE_NOOP("ConfirmDialog", "无法启动此更新，因此未安装")},
    {ConfirmDialog::Deleting, kWaitIcon, QT_TRANSLATE_NOOP("ConfirmDialog", "正在删除"),
     QT_TRANSLATE_NOOP("ConfirmDialog", "正在删除中，请不要移除设备")},
    {ConfirmDialog::Restoring, kWaitIcon, QT_TRANSLATE_NOOP("ConfirmDialog", "正在恢复"),
     QT_TRANSLATE_NOOP("ConfirmDialog", "正在恢复出厂设置，请不要移除设备")},
    {ConfirmDialog::Deleted, kCompleteIcon, QT_TRANSLATE_NOOP("ConfirmDialog", "删除完成"),
     QT_TRANSLATE_NOOP("ConfirmDialog", "设备已删除，请移出设备")},
};

const Notice& noticeFor(int type)
{
    const auto* notice = std::ranges::find(kNotices, type, &Notice::type);
    return notice == std::end(kNotices) ? kUnknownNotice : *notice;
}

} // namespace

ConfirmDialog::ConfirmDialog(int type, QWidget* parent)
    : FramelessDialog(parent)
    , m_type(type)
    , m_iconLabel(makeLabel(this, "iconLabel", {}, {211, 40, 68, 68}))
    , m_titleLabel(makeLabel(this, "titleLabel", "confirmDialogTitle", {169, 120, 152, 22}))
    , m_infoLabel(makeLabel(this, "infoLabel", "confirmDialogInfo", {0, 154, 488, 52}))
    , m_confirmButton(makeButton(this, "confirmButton", "confirm", {191, 216, 106, 32}))
{
    takeTitleFrom(m_titleLabel);
    setObjectName("ConfirmDialog");
    setFixedSize(488, 272);
    setCard();
    for (QLabel* label : {m_iconLabel, m_titleLabel, m_infoLabel})
        label->setAlignment(Qt::AlignCenter);

    m_waitAnimation.setDuration(kTurnDurationMs);
    m_waitAnimation.setStartValue(0);
    m_waitAnimation.setEndValue(360);
    m_waitAnimation.setLoopCount(-1);
    connect(&m_waitAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& degrees) { showIconRotated(degrees.toInt()); });
    // Enter presses it while it is shown; a dialog that shows work going on stays.
    m_confirmButton->setDefault(true);
    retranslateUI();

    connect(m_confirmButton, &QPushButton::clicked, this, &ConfirmDialog::onConfirmClicked);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &QDialog::accept);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &ConfirmDialog::retranslateUI);
}

void ConfirmDialog::setType(int type)
{
    m_type = type;
    retranslateUI();
}

int ConfirmDialog::exec()
{
    const QPointer self(this);
    m_executing = true;
    const int result = QDialog::exec();
    if (self)
        m_executing = false;
    return result;
}

void ConfirmDialog::retranslateUI()
{
    const Notice& notice = noticeFor(m_type);
    m_icon = artwork(notice.icon, m_iconLabel->size());
    m_iconLabel->setPixmap(m_icon);
    m_titleLabel->setText(tr(notice.title));
    if (notice.text)
        m_infoLabel->setText(tr(notice.text));
    m_confirmButton->setText(tr("确定"));
    setWaiting(m_type == Deleting || m_type == Restoring);
}

void ConfirmDialog::onConfirmClicked()
{
    accept();
    close();
}

void ConfirmDialog::setWaiting(bool waiting)
{
    m_iconLabel->move(211, waiting ? 55 : 40);
    m_titleLabel->move(169, waiting ? 143 : 120);
    m_infoLabel->move(0, waiting ? 171 : 154);
    m_confirmButton->setVisible(!waiting);

    m_waitAnimation.stop();
    if (waiting)
        m_waitAnimation.start();
}

void ConfirmDialog::showIconRotated(int degrees)
{
    if (m_icon.isNull())
        return;

    QPixmap rotated = m_icon;
    rotated.fill(Qt::transparent);
    const QPointF centre = QRectF({}, m_icon.deviceIndependentSize()).center();
    QPainter painter(&rotated);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(centre);
    painter.rotate(degrees);
    painter.drawPixmap(-centre, m_icon);
    painter.end();
    m_iconLabel->setPixmap(rotated);
}
