#include "ui/shell/settings_form.h"

#include "ui/common/close_choice.h"
#include "ui/common/styling.h"
#include "ui/common/switch_button.h"
#include "ui/shell/pressed_key_line_edit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr QSize kFieldSize{358, 36};
constexpr QSize kSwitchSize{44, 24};
constexpr int kPathTextWidth = 300;

template <typename Widget>
Widget* named(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    return widget;
}

} // namespace

SettingsForm::SettingsForm(QWidget* parent)
    : QWidget(parent)
    , languageBox(named<QComboBox>(this, "lanComboBox"))
    , backupPathButton(makeButton(this, "backupPathLine", "vLineEdit"))
    , exitKeyEdit(named<PressedKeyLineEdit>(this, "exitKey"))
    , hideToTrayButton(named<QRadioButton>(this, "hideToTrayBtn"))
    , quitButton(named<QRadioButton>(this, "quitBtn"))
    , startUpSwitch(named<SwitchButton>(this, "startUpSwitch"))
    , logSwitch(named<SwitchButton>(this, "logSwitch"))
    , screenshotSwitch(named<SwitchButton>(this, "screenshotSwitch"))
{
    setObjectName("cfgPage");
    prepareControls();

    const Row rows[] = {
        {"languageFrame", 84, QT_TR_NOOP("语言设置"), nullptr, languageBox},
        {"backupPathFrame", 84, QT_TR_NOOP("备份文件存储位置"), nullptr, backupPathButton},
        {"exitFullScreenFrame", 120, QT_TR_NOOP("退出设备全屏快捷键"),
         QT_TR_NOOP("建议设为自定义专属快捷键，避开系统及通用默认快捷键，避免与键盘正常操作冲突"),
         exitKeyEdit},
        {"closeFrame", 84, QT_TR_NOOP("关闭主控窗口"), nullptr, createCloseChoice()},
        {"startUpFrame", 84, QT_TR_NOOP("开机自动启动"), QT_TR_NOOP("启用后，系统开机时自动启动"),
         startUpSwitch},
        {"logFrame", 84, QT_TR_NOOP("日志记录"), QT_TR_NOOP("启用后，应用将自动记录操作日志"), logSwitch},
        {"disableFrame", 100, QT_TR_NOOP("禁止截屏"),
         QT_TR_NOOP("开启后，将屏蔽主机对本设备的桌面进行截屏或屏幕录像！"), screenshotSwitch},
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 8, 36, 0);
    layout->setSpacing(0);
    for (const Row& row : rows)
        layout->addWidget(createRow(row));
    layout->addStretch();
    // Capture protection is a setting of each device.
    screenshotSwitch->parentWidget()->hide();
}

void SettingsForm::prepareControls()
{
    for (QWidget* field : std::initializer_list<QWidget*>{languageBox, backupPathButton, exitKeyEdit})
        field->setFixedSize(kFieldSize);
    for (SwitchButton* toggle : {startUpSwitch, logSwitch, screenshotSwitch})
        toggle->setFixedSize(kSwitchSize);
    languageBox->setFocusPolicy(Qt::NoFocus);
    // Or the shortcut field would get the focus with the page, and record the first key typed.
    setFocusPolicy(Qt::StrongFocus);
}

QWidget* SettingsForm::createCloseChoice()
{
    auto* choice = new QWidget(this);
    choice->setFixedSize(kFieldSize);
    auto* layout = new QHBoxLayout(choice);
    layout->setContentsMargins({});
    layout->setSpacing(24);
    layout->addStretch();
    for (QRadioButton* button : {hideToTrayButton, quitButton}) {
        button->setProperty("radio", "dismiss");
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    }
    return choice;
}

QFrame* SettingsForm::createRow(const Row& row)
{
    auto* frame = named<QFrame>(this, row.name);
    frame->setProperty("frame-type", "settingsRow");
    frame->setFixedHeight(row.height);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch();
    texts->addWidget(createCaption(row.title, "common"));
    if (row.explanation)
        texts->addWidget(createCaption(row.explanation, "mark"));
    texts->addStretch();

    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins({});
    layout->setSpacing(24);
    layout->addLayout(texts, 1);
    layout->addWidget(row.control);
    return frame;
}

QLabel* SettingsForm::createCaption(const char* sourceText, const QString& labelType)
{
    QLabel* label = makeLabel(this, {}, labelType);
    label->setWordWrap(true);
    m_captions.push_back({label, sourceText});
    return label;
}

void SettingsForm::retranslateUI()
{
    for (const Caption& caption : m_captions)
        caption.label->setText(tr(caption.sourceText));
    hideToTrayButton->setText(keepRunningChoice());
    quitButton->setText(tr("退出Tarnix"));
}

void SettingsForm::showEvent(QShowEvent* event)
{
    hideToTrayButton->setText(keepRunningChoice()); // the tray may have come or gone since
    QWidget::showEvent(event);
}

void SettingsForm::showBackupPath(const QString& path)
{
    QString text = QFontMetrics(uiFont(14)).elidedText(path, Qt::ElideMiddle, kPathTextWidth);
    backupPathButton->setText(text.replace('&', "&&"));
    backupPathButton->setToolTip("<nobr>" + path.toHtmlEscaped() + "</nobr>");
}
