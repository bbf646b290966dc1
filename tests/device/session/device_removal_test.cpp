/*
 * Follows the deletion and the factory reset of a stick through their dialogs, up to what remains
 * on the disk, in the settings and on the stick. Most cases run twice, for a stick in storage mode
 * and for one that is running. A ScriptedUser answers the dialogs, and its answers are queued
 * before the call that opens them. The signals of a flow's start and end are collected in one
 * list, so one entry means under way and two mean finished.
 */
#include "core/app_settings.h"
#include "core/app_signals.h"
#include "core/paths.h"
#include "device/security/stick_state.h"
#include "device/session/device_dialogs.h"
#include "scripted_user.h"
#include "support/security/stick_security.h"
#include "support/session/running_session.h"
#include "support/support.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/confirm_dialog.h"

#include <QDirIterator>
#include <QSignalSpy>

namespace {

using Manager = TarnixDeviceManage;

/// The key and the binding file.
QStringList filesOf(const SimulatedStick& stick)
{
    // Searches the whole data folder and keeps each path that contains the serial, whether in a
    // folder's name or in the file's own.
    QStringList paths;
    for (QDirIterator it(dataRootDir(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        paths << it.next();
    return paths.filter(stick.serial());
}

/// A bound stick with a password and some settings, in the mode that the parameter names.
class DeviceRemoval : public testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        // The binding has to exist before the host is created, which then finds the stick already
        // bound.
        bindToThisHost(stick);
        device
            = host.emplace().awaitDevice(stick, isRunning() ? DeviceKind::OsMode : DeviceKind::MassStorage);
        device->config()->setShareFolderPath("/home/private");
        // If the files were not there to begin with, a later check that they are gone would prove
        // nothing.
        ASSERT_EQ(filesOf(stick).size(), 2);
        // A running stick has to be in use before the test goes on; one in storage mode has no
        // screen to wait for.
        ASSERT_TRUE(!isRunning() || awaitRequest(stick, command::ReadScreen));

        for (const auto signal : {&Manager::signalDeviceFlowStarted, &Manager::signalDeviceFlowCompleted})
            QObject::connect(host->manager(), signal, host->manager(),
                             [this](int dialog) { flowDialogs << dialog; });
    }

    bool isRunning() const { return GetParam() == "os"; }
    // Found by its object name, so it can be inspected and shortened from outside the manager.
    QTimer* flowTimer() const { return host->manager()->findChild<QTimer*>("flowTimer"); }

    void expectStillBound()
    {
        // Ends only this method when it fails, not the test that called it, but keeps the lines
        // below from using a null pointer.
        ASSERT_TRUE(device);
        EXPECT_TRUE(device->bound());
        EXPECT_EQ(filesOf(stick).size(), 2);
        EXPECT_EQ(AppSettings::group(stick.serial())["share/path"], "/home/private");
    }

    void expectForgotten()
    {
        // The device is deleted some time after the flow ends, so its guarded pointer is awaited
        // before the rest is checked.
        EXPECT_TRUE(waitUntil([this] { return !device; }));
        EXPECT_EQ(filesOf(stick), QStringList());
        EXPECT_EQ(AppSettings::value("bindDevices").toStringList(), QStringList());
        // Only this one setting is looked at, because a stick that comes back as new may have
        // settings of its own.
        EXPECT_FALSE(AppSettings::group(stick.serial()).contains("share/path"));
    }

    // Declared before `host`, as is the list below, so both outlive the manager that uses them:
    // members are destroyed in reverse order.
    const SimulatedStick stick{QJsonObject{{"password", "2580"}, {"mode", GetParam()}}};
    QList<int> flowDialogs;
    std::optional<SessionHost> host;
    QPointer<TarnixDevice> device;
    ScriptedUser user;
};
INSTANTIATE_TEST_SUITE_P(, DeviceRemoval, testing::Values("storage", "os"),
                         [](const auto& info) { return info.param.toStdString(); });

TEST_P(DeviceRemoval, DeletionLeavesNothingOnDisk)
{
    QSignalSpy unplugPrompt(host->manager(), &Manager::signalDisplayUnplugDeviceDialog);
    user.confirms();
    device->deleteDevice();
    ASSERT_TRUE(waitUntil([this] { return !flowDialogs.isEmpty(); }));
    // A running stick gets longer, as it has to shut down first. This is checked before the timer
    // is restarted below, which replaces the interval.
    EXPECT_EQ(flowTimer()->interval(), isRunning() ? 15000 : 5000);
    if (!isRunning())
        flowTimer()->start(0); // only a running stick shuts down and comes back

    ASSERT_TRUE(waitUntil([this] { return flowDialogs.size() == 2; }));
    EXPECT_EQ(flowDialogs, QList<int>({ConfirmDialog::Deleting, ConfirmDialog::Deleted}));
    EXPECT_EQ(stick.mode(), isRunning() ? "off" : "storage");
    // A stick that is switched off normally brings up the request to unplug it; during a deletion
    // it must not.
    EXPECT_FALSE(unplugPrompt.contains({true}));
    expectForgotten();
    EXPECT_EQ(AppSettings::group(stick.serial()), QVariantMap());
}

TEST_P(DeviceRemoval, AFactoryResetBringsTheStickBackAsANewOne)
{
    const LogCapture log;
    user.confirms().entersProductKey(stick);
    device->factoryReset();

    ASSERT_TRUE(waitUntil([this] { return flowDialogs.size() == 2; }));
    EXPECT_EQ(flowDialogs, QList<int>({ConfirmDialog::Restoring, ConfirmDialog::ResetSucceeded}));
    // The stick comes back in storage mode for both parameters, even when it was running before.
    EXPECT_TRUE(log.contains("Pending device flow done {Flow:FactoryReset DevType:MassStorage}"));
    expectForgotten();
    // The same serial now belongs to a new device without a binding.
    EXPECT_FALSE(host->awaitDevice(stick, DeviceKind::MassStorage)->bound());
    EXPECT_TRUE(stick.control("security")["hosts"].toArray().isEmpty());
}

TEST_P(DeviceRemoval, KeepsTheStickWhenItSaysThatItIsNotErased)
{
    // Fixes the state that the stick reports, so that after the reset it still claims to have an
    // owner.
    stick.set("state", StickStateOwned);
    user.confirms().entersProductKey(stick);
    device->factoryReset();

    ASSERT_TRUE(waitUntil([] { return openDialog("ConfirmDialog"); }));
    EXPECT_TRUE(showsText(openDialog("ConfirmDialog"), "恢复失败"));
    expectStillBound();
    // A reset that the stick denies must not be announced as a flow at all.
    EXPECT_TRUE(flowDialogs.isEmpty());
}

TEST_P(DeviceRemoval, SaysThatASilentStickMayHaveBeenErasedAndFindsOutAtTheNextContact)
{
    // Its state replies, after the bound check of a running stick, the initial authentication and CLER, as
    // often as the host asks for them.
    const int stateReply = isRunning() ? 9 : 4;
    // Lets the first replies pass and spoils the next three: with 4 skipped, these are the 5th,
    // 6th and 7th. The numbers depend on how many security exchanges come before the state query,
    // so they have to change along with the protocol's steps.
    stick.fault({{"code", int(command::Security)}, {"skip", stateReply}, {"corruptAt", 100}, {"count", 3}});
    user.confirms().entersProductKey(stick);
    device->factoryReset();

    ASSERT_TRUE(waitUntil([] { return showsText(openDialog("NmDialog"), "可能已经恢复出厂设置"); }));
    expectStillBound();
    EXPECT_TRUE(flowDialogs.isEmpty());

    stick.pull();
    // Waits until the host has noticed the pull; otherwise the wait after plugging in again could
    // be met by the old connection.
    host->awaitDevice(stick, DeviceKind::Unknown);
    stick.plug(GetParam());
    device = host->awaitDevice(stick, isRunning() ? DeviceKind::OsMode : DeviceKind::MassStorage);
    user.clicks("InitSeedWidget", "regCancelButton");
    // A running stick is contacted without being asked, but one in storage mode only once work on
    // it begins.
    if (!isRunning())
        device->doWork();
    ASSERT_TRUE(waitUntil([] { return showsText(openDialog("NmDialog"), "本机已删除它的绑定和密钥"); }));
    EXPECT_EQ(filesOf(stick), QStringList());
    // expectForgotten() does not fit here: the device is still plugged in and stays listed, only
    // without its binding.
    EXPECT_FALSE(device->bound());
    EXPECT_FALSE(device->config()->isFactoryResetUnconfirmed());
    EXPECT_FALSE(AppSettings::value("bindDevices").toStringList().contains(stick.serial()));
}

TEST_P(DeviceRemoval, DecliningOrCancellingChangesNothing)
{
    user.clicks("NmDialog", "cancelButton");
    device->deleteDevice();
    // The first dialog has to be answered before new answers are queued for the second flow.
    ASSERT_TRUE(waitUntil([this] { return user.isDone(); }));

    user.confirms().clicks("InitSeedWidget", "regCancelButton");
    device->factoryReset();
    ASSERT_TRUE(waitUntil([] { return openDialog("ConfirmDialog"); }));
    EXPECT_TRUE(showsText(openDialog("ConfirmDialog"), "取消"));
    expectStillBound();
    EXPECT_TRUE(flowDialogs.isEmpty());
}

TEST_P(DeviceRemoval, APullEndsAFactoryResetAtEitherOfItsDialogs)
{
    // Read before the pull, since the kind changes once the stick is gone.
    const DeviceKind mode = device->devType();
    user.pulls(stick, "NmDialog");
    device->factoryReset();
    // Nobody answers this dialog, so it has to close by itself when the stick goes.
    ASSERT_TRUE(waitUntil([this] { return user.isDone() && !openDialog("NmDialog"); }));

    stick.plug(GetParam());
    host->awaitDevice(stick, mode);
    user.confirms().pulls(stick, "InitSeedWidget");
    device->factoryReset();
    ASSERT_TRUE(waitUntil([] { return openDialog("ConfirmDialog"); }));
    expectStillBound();
}

TEST_P(DeviceRemoval, AFailedResetLeavesTheFlowOfAnotherStickAlone)
{
    const SimulatedStick other;
    user.confirms();
    host->awaitDevice(other, DeviceKind::MassStorage)->deleteDevice();
    ASSERT_TRUE(waitUntil([this] { return !flowDialogs.isEmpty(); }));
    // Ten minutes, so that the other stick's flow is still pending when the reset fails.
    flowTimer()->start(600000);

    QSignalSpy canceled(host->manager(), &Manager::signalDeviceFlowCanceled);
    user.confirms().clicks("InitSeedWidget", "regCancelButton");
    device->factoryReset();
    ASSERT_TRUE(waitUntil([] { return openDialog("ConfirmDialog"); }));
    // The manager has a single flow timer, so a failed reset that cleaned up too much would stop
    // the other stick's flow.
    EXPECT_TRUE(canceled.isEmpty());
    EXPECT_TRUE(flowTimer()->isActive());
}

TEST(Deletion, ReportsAKeyThatCannotBeDeleted)
{
    const SimulatedStick stick(QJsonObject{{"mode", "unplugged"}});
    bindToThisHost(stick);
    for (const QString& path : filesOf(stick)) {
        QFile::remove(path);
        // Puts a folder with a file in it where the key or binding file was, so that deleting the
        // path as a file fails.
        writeFile(path + "/in-the-way", "");
    }
    const SessionHost host;
    QSignalSpy notices(&AppSignals::instance(), &AppSignals::noticeRequested);

    ScriptedUser user;
    user.confirms();
    host.find(stick)->deleteDevice();
    ASSERT_TRUE(waitUntil([&] { return !host.find(stick); }));
    // The user gets one notice in all, not one for each path, and the device leaves the list
    // nevertheless.
    EXPECT_EQ(notices.size(), 1);
}

TEST(Deletion, ShutsDownARunningStickWhoseWindowNeverOpened)
{
    const SimulatedStick stick(QJsonObject{{"mode", "os"}});
    bindToThisHost(stick);
    const SessionHost host(true);
    const auto device = host.awaitDevice(stick, DeviceKind::OsMode);
    ASSERT_TRUE(awaitRequest(stick, command::ResetServer));

    ScriptedUser user;
    user.confirms();
    device->deleteDevice();
    EXPECT_TRUE(waitUntil([&] { return stick.mode() == "off"; }));
}

TEST(Deletion, TheQuestionGoesWithAnUnboundStickThatIsPulled)
{
    const SimulatedStick stick;
    const SessionHost host;
    const auto device = host.awaitDevice(stick, DeviceKind::MassStorage);
    device->deleteDevice();
    // Checked without waiting: the question is open when deleteDevice() returns, and the call does
    // not block on the answer.
    ASSERT_TRUE(openDialog("NmDialog"));
    stick.pull();
    ASSERT_TRUE(waitUntil([&] { return !device; }));
    EXPECT_FALSE(openDialog("NmDialog"));
}

} // namespace

TEST(DeviceDialogs, FitTheNoticesOfAFactoryResetLeftUnconfirmedInBothLanguages)
{
    useApplicationStyle();
    DeviceDialogs dialogs;
    const std::function<void()> notices[] = {
        [&] { dialogs.showResetUnconfirmed(); },
        [&] { dialogs.showResetSettled(true); },
        [&] { dialogs.showResetSettled(false); },
    };
    for (const QString language : {"zh_CN", "en_US"}) {
        setInterfaceLanguage(language);
        for (const auto& show : notices) {
            show();
            QWidget* notice = nullptr;
            // Stores the dialog as soon as it appears, so that its texts can be measured below.
            ASSERT_TRUE(waitUntil([&] { return (notice = openDialog("NmDialog")) != nullptr; }));
            EXPECT_EQ(clippedTexts(*notice).join('\n'), "") << qPrintable(language);
            dialogs.dismissAll();
            // The old notice has to be gone first, or the next round would measure it again.
            ASSERT_TRUE(waitUntil([] { return !openDialog("NmDialog"); }));
        }
    }
    // The language applies to the whole program, and other tests compare Chinese texts.
    setInterfaceLanguage("zh_CN");
}
