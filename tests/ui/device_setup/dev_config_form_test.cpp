/*
 * Checks that the settings form and the ConfigManager behind it stay in step. The fixture fills
 * the configuration, builds the form on it and shows it. The tests then either press the form's
 * buttons and read the configuration, or change the configuration and read the form. Requests that
 * the form does not carry out itself, such as a reset or a removal, are observed as signals.
 */
#include "core/config_manager.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/nav_bar.h"
#include "ui/common/switch_button.h"
#include "ui/device_setup/dev_config_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class DeviceSettings : public testing::Test {
protected:
    void SetUp() override
    {
        useApplicationStyle();
        config.setDeviceName("Stick");
        config.setSN("SN-1");
        form = std::make_unique<DevConfigForm>(&config);
        ASSERT_TRUE(showAndActivate(*form));
    }

    void click(const QString& name) const { child<QAbstractButton>(*form, name)->click(); }

    // Declared before the form, so it is destroyed after it: the form works with a pointer to this
    // object.
    ConfigManager config{"SERIAL"};
    std::unique_ptr<DevConfigForm> form;
};

TEST_F(DeviceSettings, ShowWhatTheDeviceReportsAsPlainText)
{
    // The version is set after the form was built, so the label has to follow the change. The tags
    // must appear as they are, since the text comes from the device.
    config.setDeviceVersion("<h1>2.0</h1>");
    setInterfaceLanguage("en_US");
    EXPECT_EQ(child<QLabel>(*form, "snLabel")->text(), "SN-1");
    EXPECT_EQ(child<QLabel>(*form, "androidVersionLabel")->text(), "<h1>2.0</h1>");
    for (const QLabel* label : form->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << qPrintable(label->objectName());
}

TEST_F(DeviceSettings, RenameHoweverTheEditEndsButNeverToNothing)
{
    auto* field = child<QLineEdit>(*form, "devEdit");
    const std::function<void()> byReturn = [&] { QTest::keyClick(field, Qt::Key_Return); };
    const struct {
        QString typed;
        std::function<void()> finish;
        QString name;
    } cases[] = {
        {"  Work ", byReturn, "Work"},
        {"   ", byReturn, "Work"},
        {"Home", [&] { click("editNameBtn"); }, "Home"},
        {"Travel", [&] { QTest::mouseClick(child(*form, "snLabel"), Qt::LeftButton); }, "Travel"},
    };
    for (const auto& c : cases) {
        // The same button starts and ends an edit, and the field accepts keys only in between.
        click("editNameBtn");
        ASSERT_TRUE(field->isEnabled());
        field->selectAll();
        QTest::keyClicks(field, c.typed);
        c.finish();
        EXPECT_FALSE(field->isEnabled());
        EXPECT_EQ(config.getDeviceName(), c.name);
        EXPECT_EQ(field->text(), c.name);
    }
}

TEST_F(DeviceSettings, OfferAResetOnlyWhileTheDeviceIsConnected)
{
    QSignalSpy reset(form.get(), &DevConfigForm::signalFactoryReset);
    QSignalSpy remove(form.get(), &DevConfigForm::signalDelDevice);
    click("factoryResetButton");
    click("delDevButton");
    // Without a connection the reset button does nothing, while removing the device still works.
    // The count of 1 after connecting then belongs to the second click alone.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(remove.count(), 1);
    form->setDeviceConnectState(true);
    click("factoryResetButton");
    EXPECT_EQ(reset.count(), 1);
}

TEST_F(DeviceSettings, StoreAndFollowTheCloseType)
{
    click("quitBtn");
    EXPECT_TRUE(config.getosCloseType());
    // Changing the configuration directly, without a click, must move the selection to the other
    // button.
    config.setosCloseType(false);
    EXPECT_TRUE(child<QRadioButton>(*form, "hideToTrayBtn")->isChecked());
}

TEST_F(DeviceSettings, KeepTheCaptureSettingButSayThatItCannotWork)
{
    setInterfaceLanguage("en_US");
    QSignalSpy status(form.get(), &DevConfigForm::sigUpdateScreenshotStatus);
    config.setScreenshotState(true);
    // The setting is stored and reported as on, and the switch shows it, but it is disabled
    // because capture protection cannot work here.
    ASSERT_EQ(status.count(), 1);
    EXPECT_TRUE(status[0][0].toBool());
    EXPECT_TRUE(child<SwitchButton>(*form)->getChecked());
    EXPECT_FALSE(child<SwitchButton>(*form)->isEnabled());
    EXPECT_TRUE(child<QLabel>(*form, "disableInfo")->text().startsWith("Not available"));
}

TEST_F(DeviceSettings, FitBothLanguagesAndReturnToTheFirstPage)
{
    for (const char* language : {"en_US", "zh_CN"}) {
        setInterfaceLanguage(language);
        // The second round begins on the security page that the first one opened, so this also
        // requires the change of language to lead back to the first page.
        EXPECT_TRUE(child(*form, "devInfoPage")->isVisible());
        EXPECT_EQ(clippedTexts(*form), QStringList());
        child<NavBar>(*form)->pressButtonAt(1);
        EXPECT_TRUE(child(*form, "securityPage")->isVisible());
        EXPECT_EQ(clippedTexts(*form), QStringList());
    }
    // The form was left on the security page, so showing it again has to change the page.
    form->hide();
    form->show();
    EXPECT_TRUE(child(*form, "devInfoPage")->isVisible());
}

} // namespace
