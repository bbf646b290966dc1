/*
 * Draws the card of one device and keeps it in step with its ConfigManager. The constructor
 * settles defaults, builds the widgets, subscribes to changes and only then fills in states and
 * texts, because those last steps touch nearly every widget built before. Two inputs steer the
 * buttons: the device state decides which are visible, and whether the system runs decides which
 * are enabled. The shutdown warning depends on both the last shutdown and the device state, and
 * makes the card taller.
 */
#include "ui/main_window/device_card.h"

#include "core/application_info.h"
#include "core/config_manager.h"
#include "core/language_manager.h"
#include "device/session/tarnix_device.h"
#include "ui/common/scoped_dialog.h"
#include "ui/common/styling.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_confirm_dialog.h"
#include "ui/common/text_hover_tool_tip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kWidth = 924;
constexpr int kHeight = 122;
// 48 more than kHeight: the 32 of the warning, which starts at kHeight, and 16 free below it.
constexpr int kHeightWithWarning = 170;
constexpr int kMaxNameLength = 10;
constexpr QSize kSwitchSize{30, 16};

// One row per device state: the value of the label's "badge" style property and the untranslated
// text.
struct Badge {
    int state;
    const char* look;
    const char* text;
};

// The texts are only marked for translation here. showState looks them up with tr() each time, so
// the badge follows a change of language.
constexpr Badge kBadges[] = {
    {deviceState::kOffline, "detached", QT_TRANSLATE_NOOP("DeviceCard", "未连接")},
    {deviceState::kBound, "connected", QT_TRANSLATE_NOOP("DeviceCard", "已连接")},
    {deviceState::kUnbound, "new", QT_TRANSLATE_NOOP("DeviceCard", "新设备")},
};

QIcon icon(const QString& name)
{
    return QIcon(":/resources/icon/" + name + ".png");
}

/// For a picture drawn for a disabled button, which Qt would otherwise fade once more.
QIcon disabledIcon(const QString& name)
{
    QIcon result;
    result.addFile(":/resources/icon/" + name + ".png", {}, QIcon::Disabled);
    return result;
}

// Counts UTF-16 units: a name of 11 becomes its first 10 and "...". If unit 10 is the second half
// of a surrogate pair, the cut moves to 9, so that no half character is left before the dots.
QString shortened(const QString& name)
{
    if (name.size() <= kMaxNameLength)
        return name;
    const bool splitsCharacter = name[kMaxNameLength].isLowSurrogate();
    return name.left(splitsCharacter ? kMaxNameLength - 1 : kMaxNameLength) + "...";
}

} // namespace

DeviceCard::DeviceCard(ConfigManager& config, QWidget* parent)
    : QWidget(parent)
    , moreButton(makeButton(this, "moreButton", {}))
    , shutdownButton(createActionButton("shutdownButton", "hollow", 120, "closedevice"))
    , rebootButton(createActionButton("rebootButton", "hollow", 120, "restartdevice"))
    , enterButton(createActionButton("enterButton", "blueEnter", 130, "entrydevice"))
    , addButton(createActionButton("addButton", "blueEnter", 130, "adddevice"))
    , m_config(&config)
    , m_serialNumber(config.getGroupNum())
    , m_deviceState(config.getDeviceState())
{
    setObjectName("DeviceCard");
    setFixedSize(kWidth, kHeight);
    // Before the widgets are built, since the compatibility switch takes its first position from
    // the config, and before followSettings, so the card does not react to its own defaults.
    applyDefaults();
    buildControls();
    buildDescription();
    buildCompatibilityRow();
    followSettings();
    onOsStateChanged(config.isOsTransferStart());
    // Last, as it also runs showState and so needs all labels and buttons in place.
    retranslateUI();
}

void DeviceCard::applyDefaults()
{
    // Models whose SKU starts with KR11 get compatibility mode, but only while the config reports
    // its init state as false; otherwise the stored mode stands.
    if (!m_config->getCompatibilityModeInitState() && m_config->getSKU().startsWith("KR11"))
        m_config->setCompatibilityMode(true);
    if (m_config->getSKU().isEmpty())
        m_config->setSKU(kDefaultModelName);
}

// Runs in the constructor's initializer list, so it must not rely on members that may not be set
// yet. The buttons have no position here; the layout in buildControls places them.
QPushButton* DeviceCard::createActionButton(const QString& name, const QString& type, int width,
                                            const QString& iconName)
{
    QPushButton* button = makeButton(this, name, type);
    button->setFixedSize(width, 44);
    button->setIcon(icon(iconName));
    button->setIconSize({14, 14});
    return button;
}

void DeviceCard::buildDescription()
{
    QLabel* picture = makeLabel(this, "devImageLabel", {}, {16, 16, 90, 90});
    picture->setPixmap(artwork(":/resources/icon/deviceImage.png", picture->size()));
    m_nameLabel = makeLabel(this, "devNameLabel", {}, {122, 16, 331, 38});
    m_modelLabel = makeLabel(this, "devModelLabel", {}, {122, 56, 48, 22});
    m_modelContentLabel = makeLabel(this, "devModelContentLabel", {}, {170, 56, 280, 22});
    // 804 + 120 is the card's width, so the badge sits flush in the top right corner.
    m_stateLabel = makeLabel(this, "devStateLabel", {}, {804, 0, 120, 24});
    m_stateLabel->setAlignment(Qt::AlignCenter);

    // Lies just below the normal height, so it has room only once updatePromptLabelDisplay has
    // made the card taller. It is a button for the sake of icon and text together; nothing is
    // connected to it here.
    m_promptButton = makeButton(this, "promptButton", "propmtLabel", {16, kHeight, 888, 32});
    m_promptButton->unsetCursor();
    m_promptButton->setIcon(icon("dialogwarning"));
    m_promptButton->setIconSize({16, 16});
    m_promptButton->hide();
}

void DeviceCard::buildControls()
{
    auto* frame = new QFrame(this);
    frame->setObjectName("controlFrame");
    frame->setProperty("frame-type", "control");
    // One pixel is left free above and below, so that the frame does not cover the outline drawn
    // in paintEvent.
    frame->setGeometry(450, 1, 451, kHeight - 2);

    m_insertHintLabel = makeLabel(frame, "insertHintLabel", "plugDeviceLabel");
    moreButton->setFixedSize(24, 24);
    moreButton->setIcon(icon("more"));
    moreButton->setIconSize({24, 6});

    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins({});
    layout->setSpacing(12);
    // The stretch pushes everything to the right. Hidden widgets take no room in the layout, so
    // whichever buttons the state shows close up at that edge.
    layout->addStretch();
    layout->addWidget(m_insertHintLabel);
    for (QPushButton* button : {moreButton, shutdownButton, rebootButton, enterButton, addButton})
        layout->addWidget(button);
}

void DeviceCard::buildCompatibilityRow()
{
    auto* frame = new QFrame(this);
    frame->setObjectName("compatibilityFrame");
    frame->setGeometry(122, 75, 321, 36);
    m_compatibilityLabel = makeLabel(frame, "compatibilityModelLabel", "infoText");

    QPushButton* info = makeButton(frame, "compatibilityInfo", {});
    info->setFixedSize(20, 20);
    info->setIcon(icon("grey_help"));
    info->setIconSize({14, 14});
    m_compatibilityTip = new TextHoverToolTip({}, Qt::BottomEdge, this);
    connect(info, &QPushButton::pressed, this, [this, info] { toggleCompatibilityTip(info); });

    auto* toggle = new ConfirmSwitchButton(frame);
    toggle->setObjectName("compatibilitySwitch");
    toggle->setFixedSize(kSwitchSize);
    // Set before the signals are connected, so taking over the stored mode neither asks the user
    // nor writes to the config.
    toggle->setStateWithSize(m_config->getCompatibilityMode(), kSwitchSize.width(), kSwitchSize.height());
    // The question and the change are separate signals: the first lets confirmCompatibilityMode
    // decide, the second stores the mode once the switch reports a new status.
    connect(toggle, &ConfirmSwitchButton::waitConfirmSignals, this, &DeviceCard::confirmCompatibilityMode);
    connect(toggle, &SwitchButton::statusChanged, m_config, &ConfigManager::setCompatibilityMode);

    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins({});
    layout->setSpacing(4);
    layout->addWidget(m_compatibilityLabel);
    layout->addWidget(info);
    layout->addSpacing(12);
    layout->addWidget(toggle);
    layout->addStretch();
}

void DeviceCard::followSettings()
{
    // Subscribed after the widgets exist, because the slots use them without checking. Starting
    // values do not come this way; the constructor applies them itself.
    connect(m_config, &ConfigManager::OsTransferStartChanged, this, &DeviceCard::onOsStateChanged);
    connect(m_config, &ConfigManager::DeviceNameChanged, this, &DeviceCard::setDeviceName);
    connect(m_config, &ConfigManager::SKUChanged, m_modelContentLabel, &QLabel::setText);
    connect(m_config, &ConfigManager::DeviceStateChanged, this, &DeviceCard::setDeviceState);
    connect(m_config, &ConfigManager::NormalShutdownStateChanged, this,
            &DeviceCard::updatePromptLabelDisplay);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this, &DeviceCard::retranslateUI);
}

void DeviceCard::setDeviceName(const QString& name)
{
    const QString sku = m_config ? m_config->getSKU() : QString();
    // An empty name gives way to the default for the model, which is shortened like any other.
    m_nameLabel->setText(shortened(name.isEmpty() ? defaultDeviceName(sku) : name));
}

void DeviceCard::setDeviceState(int state)
{
    m_deviceState = state;
    showState();
    // Emitted after showState, so that a listener finds the card already in its new state.
    emit deviceStateChanged();
}

void DeviceCard::showState()
{
    if (!m_config)
        return;
    setDeviceName(m_config->getDeviceName());
    m_modelContentLabel->setText(m_config->getSKU());

    const Badge* badge = std::ranges::find(kBadges, m_deviceState, &Badge::state);
    // A state without a badge leaves label, buttons and warning as they were; name and model are
    // already up to date.
    if (badge == std::end(kBadges))
        return;
    m_stateLabel->setText(tr(badge->text));
    setStyleProperty(m_stateLabel, "badge", badge->look);

    // Offline shows the hint and the "more" button; bound shows "more", shutdown, reboot and
    // enter; unbound shows only the add button.
    m_insertHintLabel->setVisible(m_deviceState == deviceState::kOffline);
    moreButton->setVisible(m_deviceState != deviceState::kUnbound);
    addButton->setVisible(m_deviceState == deviceState::kUnbound);
    for (QPushButton* button : {shutdownButton, rebootButton, enterButton})
        button->setVisible(m_deviceState == deviceState::kBound);
    // The warning depends on the device state too, so it is worked out again here and not only
    // when the shutdown state changes.
    updatePromptLabelDisplay(m_config->getNormalShutdownState());
}

void DeviceCard::updatePromptLabelDisplay(bool lastShutdownWasClean)
{
    // An offline device gives no warning, even after an unclean shutdown; it appears when the
    // state changes to bound or unbound.
    const bool warn = !lastShutdownWasClean && m_deviceState != deviceState::kOffline;
    setFixedHeight(warn ? kHeightWithWarning : kHeight);
    m_promptButton->setVisible(warn);
}

// Shutdown and reboot can be used only while the system runs. The enter button stays usable either
// way and changes only its look.
void DeviceCard::onOsStateChanged(bool running)
{
    shutdownButton->setEnabled(running);
    shutdownButton->setIcon(running ? icon("closedevice") : disabledIcon("disabledshutdown"));
    rebootButton->setEnabled(running);
    rebootButton->setIcon(running ? icon("restartdevice") : disabledIcon("disabledreboot"));
    setStyleProperty(enterButton, "button-type", running ? "grayEnter" : "blueEnter");
}

void DeviceCard::retranslateUI()
{
    // Renews the badge text, which depends on the state, along with the fixed texts below.
    showState();
    m_modelLabel->setText(tr("型号"));
    m_insertHintLabel->setText(tr("请插入Tarnix设备"));
    shutdownButton->setText(tr(" 关机"));
    rebootButton->setText(tr(" 重启"));
    enterButton->setText(tr(" 进入设备"));
    addButton->setText(tr(" 添加设备"));
    m_promptButton->setText(tr("  检测到设备上次未正常关机，可能导致数据丢失或系统异常。"
                               "请先完成系统关机，再断开电源或拔出设备。"));
    m_compatibilityLabel->setText(tr("兼容模式"));
    // Without this, the highlight of the previous language would stay beside the new one.
    m_compatibilityTip->clearHighlights();
    // Repeats the closing words of the tip's text exactly. A translation has to keep the two alike
    // for the phrase to be found.
    m_compatibilityTip->addHighlight(tr("请在插入设备前提前开启兼容模式。"));
    m_compatibilityTip->setText(tr("设备搭载独立八核CPU、内存与高速存储。"
                                   "设备开机启动或高负载运行时，瞬时峰值电流可达1A。"
                                   "受主机供电规格限制，部分主机供电能力不足，"
                                   "可能导致设备无法正常启动或意外重启。"
                                   "开启兼容模式后，设备会自动降低功耗与性能负载，"
                                   "适配低供电能力主机，保障长期稳定使用。"
                                   "若您的设备出现以上现象，请在插入设备前提前开启兼容模式。"));
}

void DeviceCard::toggleCompatibilityTip(QWidget* target)
{
    if (m_compatibilityTip->isVisible())
        m_compatibilityTip->hideTip();
    else
        m_compatibilityTip->showForTarget(target);
}

// The answer goes back through the reference, so the slot has to run directly within the emit. It
// is written only on acceptance; after a refusal the caller's value stays.
void DeviceCard::confirmCompatibilityMode(bool& confirmed)
{
    ScopedDialog<TextConfirmDialog> question(tr("兼容模式"),
                                             tr("兼容模式开启后，设备将以低功耗模式运行，降低供电负载，"
                                                "适配主机供电不足的场景。此模式会适当限制性能、降低运行速度。"
                                                "请先更新设备固件版本到1.7.12或以上。"
                                                "拔出设备后，再开启该功能。是否立即开启兼容模式？"),
                                             this);
    // Pulling an unbound stick removes the card, and the question with it.
    if (question.execAccepted())
        confirmed = true;
}

void DeviceCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor("#EEF0F2"));
    painter.setBrush(Qt::white);
    // The pen is one pixel wide and centred on its path. At a width of 924 the path runs from 0.5
    // to 923.5, so the line fills the outermost pixels instead of being cut in half. Using rect()
    // lets the outline grow with the warning.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}
