/*
 * Works the settings page with two bound devices and follows each choice to where it has to
 * arrive: the stored settings, the config of both devices, and the login entry on disk. The page
 * is used through its own widgets, and file and warning dialogs are answered by handlers set up
 * before they open. Each test gets a fresh page, and the device manager is destroyed after it.
 */
#include "cloud/update_flow.h"
#include "core/app_settings.h"
#include "core/config_manager.h"
#include "core/language_manager.h"
#include "core/paths.h"
#include "core/product_settings.h"
#include "device/session/tarnix_device_manage.h"
#include "support/widgets/widget_checks.h"
#include "ui/shell/config_page.h"
#include "ui/shell/pressed_key_line_edit.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

class SettingsPage : public testing::Test {
protected:
    // Member initialisers run before this body, so the page is already built when the serials are
    // stored.
    SettingsPage() { AppSettings::setValue("bindDevices", QStringList{"ONE", "TWO"}); }
    ~SettingsPage() override { TarnixDeviceManage::destroyInstance(); }

    static QList<QSharedPointer<TarnixDevice>> devices() { return TarnixDeviceManage::instance()->devices(); }

    void chooseBackupFolder(const QString& folder) const
    {
        onModal<QFileDialog>([folder](QFileDialog& chooser) {
            chooser.setDirectory(folder);
            // QFileDialog makes accept() protected while QDialog has it public. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog&>(chooser).accept();
        });
        page->setBackupPath();
    }

    // Must stay above the page, which is built with it: it is then made first and destroyed last.
    UpdateFlow updates;
    std::unique_ptr<ConfigPage> page = std::make_unique<ConfigPage>(updates);
};

TEST_F(SettingsPage, StartsAtLoginUntilThatIsSwitchedOff)
{
    const QString entry = QDir::homePath() + "/.config/autostart/Tarnix.desktop";
    const std::string command
        = "Exec=\"" + QCoreApplication::applicationFilePath().toStdString() + "\" -auto_run\n";
    EXPECT_THAT(readFile(entry).toStdString(), HasSubstr(command));

    QTest::mouseClick(child(*page, "startUpSwitch"), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(entry));
    // Building a page writes the entry by default, as the first check shows; a new one must not
    // bring it back once the user has switched it off.
    page = std::make_unique<ConfigPage>(updates);
    EXPECT_FALSE(QFile::exists(entry));

    QTest::mouseClick(child(*page, "startUpSwitch"), Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(entry));
}

TEST_F(SettingsPage, AShortcutReachesEveryDeviceAndClearingItGivesF11)
{
    auto* field = child<PressedKeyLineEdit>(*page, "exitKey");
    const struct {
        QSet<TarnixKey> given, stored;
        QString text;
    } cases[] = {{{17, 75}, {17, 75}, "Ctrl + K"}, {{}, {122}, "F11"}};
    // With no devices the inner loop below would check nothing and pass.
    ASSERT_EQ(devices().size(), 2);
    for (const auto& [given, stored, text] : cases) {
        field->setKeySet(given);
        EXPECT_EQ(field->text(), text);
        EXPECT_EQ(readExitBindKeys(), stored);
        EXPECT_EQ(AppSettings::value("exit/text"), text);
        for (const auto& device : devices())
            EXPECT_EQ(device->config()->getExitFullScreenKeys(), stored);
    }
}

TEST_F(SettingsPage, OnlyAWritableBackupFolderIsTaken)
{
    const QString folder = makeTempFolder();
    chooseBackupFolder(folder);
    bool warned = false;
    // The warning opens while the folder is still being set, so its handler has to be waiting
    // before the chooser is opened. The folder chosen first must survive the refusal.
    onModal<QMessageBox>([&warned](QMessageBox& warning) { warned = warning.close(); });
    chooseBackupFolder("/proc/sys");
    EXPECT_TRUE(warned);

    EXPECT_EQ(AppSettings::value("backup/defualtPath"), folder);
    for (const auto& device : devices())
        EXPECT_EQ(device->config()->getBackupPath(), folder);
}

TEST_F(SettingsPage, LinksAndTheLanguageBoxFollowTheLanguage)
{
    EXPECT_THAT(child<QLabel>(*page, "faqLabel")->text().toStdString(), HasSubstr("product.ini"));
    writeFile(ProductSettings::filePath(), "[web]\nsite=https://example.com/\n");

    // The order counts: "跟随系统" is the entry's name only while the interface is Chinese, and
    // choosing it brings back English, so the box then reads "System Default". The slash that ends
    // the site does not double the one before "docs".
    const struct {
        QString choice, shown, stored;
        std::string link;
    } cases[] = {
        {"English", "English", "en_US", "https://example.com/docs/faq"},
        {"简体中文", "简体中文", "zh_CN", "https://example.com/zh/docs/faq"},
        {"跟随系统", "System Default", "auto", "https://example.com/docs/faq"},
    };
    auto* box = child<QComboBox>(*page, "lanComboBox");
    for (const auto& [choice, shown, stored, link] : cases) {
        box->setCurrentText(choice);
        EXPECT_EQ(box->currentText(), shown);
        EXPECT_EQ(AppSettings::value("language"), stored);
        EXPECT_THAT(child<QLabel>(*page, "faqLabel")->text().toStdString(), HasSubstr(link));
    }
}

} // namespace
