/*
 * Joins the settings form and the about page under one navigation bar and carries out what their
 * controls ask for. Stored settings are loaded into the form first, and the controls are connected
 * afterwards; from then on a change goes from the control to a handler, which stores it and
 * applies it to the program, the desktop or the present devices. `LanguageManager` closes a loop:
 * the language box sets the language, and its change signal refills all texts, the box included.
 */
#include "ui/shell/config_page.h"

#include "cloud/feedback_dialog.h"
#include "cloud/frm_feedback.h"
#include "cloud/update_flow.h"
#include "core/app_settings.h"
#include "core/config_manager.h"
#include "core/language_manager.h"
#include "core/logging.h"
#include "core/paths.h"
#include "device/session/tarnix_device.h"
#include "device/session/tarnix_device_manage.h"
#include "platform/desktop/autostart.h"
#include "ui/common/nav_bar.h"
#include "ui/common/show_document.h"
#include "ui/common/switch_button.h"
#include "ui/shell/about_page.h"
#include "ui/shell/close_policy.h"
#include "ui/shell/pressed_key_line_edit.h"
#include "ui/shell/settings_form.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

constexpr char kStartUpKey[] = "startUp/state";
constexpr char kScreenshotKey[] = "screenshot/state";

// Serves both the form and the folder dialog's starting point, so they fall back to the same
// default.
QString storedBackupPath()
{
    return AppSettings::value(settingsKey::kDefaultBackupPath, defaultBackupDir()).toString();
}

// Passes the toggle's present size back to it, so that only the state changes.
void showState(SwitchButton* toggle, bool on)
{
    toggle->setStateWithSize(on, toggle->width(), toggle->height());
}

} // namespace

// The order matters. `buildLayout` yields the button indexes that later steps use, `loadSettings`
// runs before the connections so that filling the form cannot trigger the handlers, and
// `resetToFirstPage` needs the navigation signal connected.
ConfigPage::ConfigPage(UpdateFlow& updates, QWidget* parent)
    : QWidget(parent)
    , m_navBar(new NavBar(this))
    , m_pages(new QStackedWidget(this))
    , m_form(new SettingsForm(m_pages))
    , m_aboutPage(new AboutPage(m_pages))
    , m_updates(updates)
{
    setObjectName("ConfigPage");
    setFixedSize(960, 660);
    buildLayout();
    loadSettings();
    connectSwitches();
    connectControls();
    retranslateUI();
    resetToFirstPage();
}

void ConfigPage::buildLayout()
{
    m_navBar->setObjectName("navBar");
    // The buttons start without text, which `retranslateUI` sets through the indexes kept here.
    m_settingsIndex
        = m_navBar->addButton({}, ":/resources/icon/appconfig.png", ":/resources/icon/appconfigsel.png");
    m_aboutIndex
        = m_navBar->addButton({}, ":/resources/icon/appabout.png", ":/resources/icon/appaboutsel.png");

    m_pages->setObjectName("cfgCtnStack");
    m_pages->setFixedWidth(760);
    m_pages->addWidget(m_form);
    m_pages->addWidget(m_aboutPage);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(m_navBar);
    layout->addWidget(m_pages);
}

void ConfigPage::loadSettings()
{
    m_form->showBackupPath(storedBackupPath());
    setCloseTypeChecked(closePolicy::quits());

    const bool logs = AppSettings::value(settingsKey::kLogState, true).toBool();
    qInfo() << "read LogState is ==>" << logs;
    showState(m_form->logSwitch, logs);

    applyStoredAutoRun();
    // Shows the stored setting, not whether the desktop accepted the entry.
    showState(m_form->startUpSwitch, isAutoRun());
}

void ConfigPage::connectSwitches()
{
    connect(m_form->startUpSwitch, &SwitchButton::statusChanged, this, [this](bool on) {
        // Stored here because `setAutoRun` changes just the desktop's entry and not the setting.
        AppSettings::setValue(kStartUpKey, on);
        setAutoRun(on);
    });
    connect(m_form->logSwitch, &SwitchButton::statusChanged, this, [](bool on) {
        AppSettings::setValue(settingsKey::kLogState, on);
        setLogSinkFlags(on ? FileLogSink : ConsoleLogSink);
    });
    connect(m_form->screenshotSwitch, &SwitchButton::statusChanged, this,
            [](bool on) { AppSettings::setValue(kScreenshotKey, on); });
}

void ConfigPage::connectControls()
{
    connect(m_navBar, &NavBar::signalNavBtnClicked, this, &ConfigPage::onNavButtonClicked);
    connect(m_form->languageBox, &QComboBox::currentTextChanged, this, &ConfigPage::onLanguageChanged);
    connect(m_form->backupPathButton, &QPushButton::clicked, this, &ConfigPage::setBackupPath);
    connect(m_form->exitKeyEdit, &PressedKeyLineEdit::keySetChanged, this, &ConfigPage::onBindKeyChanged);
    // `clicked` comes from the user's action and not from `setChecked`, so `setCloseTypeChecked`
    // can update the buttons without writing the setting back.
    for (QRadioButton* button : {m_form->hideToTrayButton, m_form->quitButton})
        connect(button, &QRadioButton::clicked, this, &ConfigPage::setMainWidowsCloseType);
    connect(m_aboutPage->otaButton, &QPushButton::clicked, this,
            [this] { m_updates.checkVersionUpdate(false); });
    connect(m_aboutPage->feedbackButton, &QPushButton::clicked, this, &ConfigPage::feedbackBtnClicked);
    connect(m_aboutPage->licenseButton, &QPushButton::clicked, this, &ConfigPage::openLicensePage);
    connect(m_aboutPage->privacyButton, &QPushButton::clicked, this, &ConfigPage::openPrivacyPage);
    connect(m_aboutPage, &AboutPage::tipRequested, this, &ConfigPage::showIsLatestTip);
    // The language may also be changed elsewhere, so the page listens to the manager rather than
    // updating itself in `onLanguageChanged`.
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this, &ConfigPage::retranslateUI);
}

void ConfigPage::retranslateUI()
{
    m_navBar->setButtonText(m_settingsIndex, tr("应用设置"));
    m_navBar->setButtonText(m_aboutIndex, tr("关于"));
    m_form->retranslateUI();
    m_aboutPage->retranslateUI();
    fillLanguageBox();
}

void ConfigPage::fillLanguageBox()
{
    const LanguageManager* languages = LanguageManager::instance();
    QComboBox* box = m_form->languageBox;
    // Without the blocker, refilling would change the language: the first `addItem` into the empty
    // box makes that item current, and `currentTextChanged` would pass it to `setLanguage`.
    // Signals return at the end of the function.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const LanguageInfo& language : languages->languages())
        box->addItem(language.displayName);
    box->setCurrentText(languages->currentLanguage().displayName);
}

void ConfigPage::resetToFirstPage()
{
    // Goes through the bar, so that the pressed button and the page shown stay in step; the page
    // itself is switched in `onNavButtonClicked`.
    m_navBar->pressButtonAt(m_settingsIndex);
}

void ConfigPage::onNavButtonClicked(int index)
{
    if (index == m_settingsIndex)
        m_pages->setCurrentWidget(m_form);
    else if (index == m_aboutIndex)
        m_pages->setCurrentWidget(m_aboutPage);
}

void ConfigPage::onLanguageChanged(const QString& displayName)
{
    // The display name serves as the key, so the box must hold the names exactly as the manager
    // lists them.
    LanguageManager::instance()->setLanguage(displayName);
}

void ConfigPage::setBackupPath()
{
    const QString folder
        = QFileDialog::getExistingDirectory(this, tr("选择文件夹"), storedBackupPath(),
                                            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // An empty result means that the dialog was cancelled, and the old path stays.
    if (folder.isEmpty())
        return;
    // Checked before anything changes, so a refused folder leaves the form, the setting and the
    // devices with the old path.
    if (!isDirectoryWritable(folder)) {
        QMessageBox::warning(this, tr("警告"),
                             tr("当前文件夹为只读或权限受限，无法保存。"
                                "请选择有写入权限的文件夹，或以管理员身份运行Tarnix。"));
        return;
    }
    m_form->showBackupPath(folder);
    AppSettings::setValue(settingsKey::kDefaultBackupPath, folder);
    // Devices already present get the new folder now, without waiting for the setting to be read
    // again.
    for (const auto& device : TarnixDeviceManage::instance()->devices())
        device->config()->setBackupPath(folder);
}

void ConfigPage::onBindKeyChanged(const QSet<TarnixKey>& keySet)
{
    // An empty set is never stored. Clearing the field puts the default key in; the nested call
    // stores it and hands it to the devices, and this outer call returns without doing either.
    if (keySet.isEmpty()) {
        m_form->exitKeyEdit->setKeySet({kDefaultExitKey}); // which brings us here again
        return;
    }
    // The setting keeps the edit's text, while the devices take the keys themselves.
    const QString text = m_form->exitKeyEdit->text();
    AppSettings::setValue(settingsKey::kExitText, text);
    for (const auto& device : TarnixDeviceManage::instance()->devices())
        device->config()->setExitFullScreenKeys(keySet);
}

void ConfigPage::setCloseTypeChecked(bool quit)
{
    (quit ? m_form->quitButton : m_form->hideToTrayButton)->setChecked(true);
}

void ConfigPage::setMainWidowsCloseType()
{
    // One flag covers both buttons: if the quit button is not checked, the window goes to the
    // tray.
    AppSettings::setValue(closePolicy::kQuitKey, m_form->quitButton->isChecked());
}

void ConfigPage::applyStoredAutoRun()
{
    const bool autoRun = isAutoRun();
    qInfo() << "read startUp is ==>" << autoRun;
    // Applied even if the setting has not changed, so the entry is requested with the program's
    // present path.
    setAutoRun(autoRun);
}

bool ConfigPage::isAutoRun()
{
    // Without a stored choice, starting at login counts as on.
    return AppSettings::value(kStartUpKey, true).toBool();
}

void ConfigPage::setAutoRun(bool enabled)
{
    // Adding and removing must use the same name, as removal has nothing else to find the entry
    // by.
    const QString name = QCoreApplication::applicationName();
    const bool done
        = enabled ? platform::addLoginEntry(name, QCoreApplication::applicationFilePath(), {"-auto_run"})
                  : platform::removeLoginEntry(name);
    // A failure is only logged; the stored setting stays as it is.
    if (!done)
        qWarning() << "Failed to change the start-at-login entry";
}

void ConfigPage::feedbackBtnClicked()
{
    // `form` stays alive through the second dialog, which takes its outcome. Cancelling the form
    // skips that dialog.
    frmFeedback form;
    if (form.exec() == QDialog::Accepted)
        FeedbackDialog(form.outcome(), this).exec();
}

void ConfigPage::openLicensePage()
{
    // The temporary lives until `exec` returns, that is, until the document is closed.
    ShowDocument(":/infofiles/chinese_license.html").exec();
}

void ConfigPage::openPrivacyPage()
{
    ShowDocument(":/infofiles/chinese_privacy.html").exec();
}
