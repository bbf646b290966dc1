/*
 * Follows a device object through plug-in, binding, unlock, boot and picture, and through the ways
 * this can be cut short: a failed check, a timeout, a pull, sleep and quit. A test pairs a
 * SimulatedStick, which records the requests it gets, with a SessionHost that finds it, and moves
 * the device on with doWork(), whatever the next stage is. Prompts that open during doWork() are
 * answered by a ScriptedUser, whose steps must be queued before that call. The outcome is read
 * from the config, the pages of the window and the recorded requests.
 */
#include "core/app_settings.h"
#include "device/security/host_binding_store.h"
#include "media/video_render_player_widget.h"
#include "scripted_user.h"
#include "support/security/stick_security.h"
#include "support/session/running_session.h"
#include "support/support.h"
#include "ui/common/string_password_widget.h"
#include "ui/device_window/os_form.h"

#include <QLineEdit>
#include <QSignalSpy>

namespace {

// The first notice says that the device has been unbound and should be removed, the second that
// communication with it failed. They tell a stick that no longer knows this host from one that
// gives no valid proof.
const QString kUnboundNotice = "设备已解绑，请移除设备";
const QString kUnreachableNotice = "设备通信失败";
const QJsonObject kLockedStick{{"password", "open sesame"}, {"passwordType", "text"}};

bool showsPage(const TarnixDevice* device, const char* page)
{
    // Without a window there is no page, which counts as not shown. The name has to be the object
    // name of a widget in the window, as the result of findChild() is used directly.
    return device->devicePage() && device->devicePage()->findChild<QWidget*>(page)->isVisible();
}

// Works for sticks made from kLockedStick, whose password it types. A failed ASSERT leaves just
// this helper, not the test that called it.
void unlock(const TarnixDevice* device)
{
    ASSERT_TRUE(waitUntil([&] { return showsPage(device, "passwordPage"); }));
    auto* input = device->devicePage()->findChild<StringPasswordWidget*>();
    input->findChild<QLineEdit*>()->setText(kLockedStick["password"].toString());
    input->onConfirmBtnClicked();
}

QList<int> startCommands(const SimulatedStick& stick)
{
    // Keeps the codes that make up a start, in the order in which they arrived. Reads and other
    // traffic fall in between at no fixed place and would make an exact comparison impossible.
    const QList<int> wanted{command::ResetServer, command::Resolution, command::Versions, command::Density,
                            command::StartScreen};
    QList<int> codes;
    for (const auto& request : stick.requests()) {
        if (wanted.contains(request.code))
            codes << request.code;
    }
    return codes;
}

TEST(Device, GoesFromPlugInThroughBindingUnlockAndBootToThePicture)
{
    const SimulatedStick stick(kLockedStick);
    const SessionHost host;
    const auto device = host.awaitDevice(stick, DeviceKind::MassStorage);
    // Attached before the boot, during which the stick leaves the bus for a while.
    QSignalSpy disconnected(host.manager(), &TarnixDeviceManage::signalDisconnectTarnixDevice);

    ScriptedUser user;
    // The dialogs open inside doWork(), so the answers are queued first. The binding is complete
    // when the call returns, and the checks after it need no wait.
    user.entersProductKey(stick).namesDevice("Pocket");
    device->doWork();
    EXPECT_EQ(AppSettings::value("bindDevices").toStringList(), QStringList{stick.serial()});
    EXPECT_EQ(device->config()->getDeviceState(), deviceState::kBound);
    EXPECT_EQ(device->config()->getDeviceName(), "Pocket");

    // One window has to last from the password page to the first frame. Had it been closed and
    // replaced on the way, this pointer would be null.
    const QPointer window = device->devicePage();
    unlock(device);
    ASSERT_TRUE(waitUntil([&] { return device->booting(); }));
    EXPECT_TRUE(showsPage(device, "splashPage"));
    ASSERT_TRUE(
        waitUntil([&] { return window && window->videoRenderPlayerWidget()->hasRenderedFirstFrame(); }));

    EXPECT_TRUE(showsPage(device, "videoRenderPlayerWidget"));
    EXPECT_TRUE(device->isOsTransferStarted());
    EXPECT_FALSE(device->booting());
    // The first reset is that of the background services.
    EXPECT_EQ(startCommands(stick), QList<int>({10, 10, 23, 0, 33, 2}));
    EXPECT_TRUE(disconnected.isEmpty()) << "a boot must not look like a removal";
    EXPECT_TRUE(stick.events("error").isEmpty());
}

TEST(Device, ARunningStickFoundAtStartWaitsForAClick)
{
    const SimulatedStick stick(QJsonObject{{"mode", "os"}});
    // The stick is bound before the host exists, so the host meets it as one of its own.
    bindToThisHost(stick);
    const SessionHost host(true);
    const auto device = host.awaitDevice(stick, DeviceKind::OsMode);
    // Requests already flow at this point, yet no window may open before doWork().
    ASSERT_TRUE(awaitRequest(stick, command::ResetServer));
    EXPECT_FALSE(device->devicePage());

    // The second click falls into the start begun by the first and must not begin another, hence
    // the single StartScreen request.
    device->doWork();
    device->doWork();
    ASSERT_TRUE(awaitRequest(stick, command::ReadScreen));
    EXPECT_FALSE(device->isOsFormHidden());
    EXPECT_EQ(stick.requests(command::StartScreen).size(), 1);
}

TEST(Device, CallsTheSticksServicesOnlyOnceItHasProvedItselfOnThisConnection)
{
    const RunningSession session;
    ASSERT_TRUE(awaitRequest(session.stick, command::Binder));
    QList<int> codes;
    for (const auto& request : session.stick.requests())
        codes << request.code;
    // Needed for the comparison below: a missing code has index -1, which would be less than the
    // index of the first binder call and let the test pass without any check having been made.
    ASSERT_TRUE(codes.contains(command::Security));
    // The last security exchange is compared with the first service call, so no service may be
    // called even between two exchanges.
    EXPECT_LT(codes.lastIndexOf(command::Security), codes.indexOf(command::Binder));
}

// One way for a bound stick to fail the check. prepare changes the stick after it has been bound,
// and notice is the text that the user must then see.
struct Untrusted {
    const char* name;
    std::function<void(const SimulatedStick&)> prepare;
    QString notice;
};

class UntrustedStick : public testing::TestWithParam<Untrusted> {};
INSTANTIATE_TEST_SUITE_P(
    , UntrustedStick,
    testing::Values(
        Untrusted{"Impostor", [](const auto& stick) { stick.control("forget-hosts"); }, kUnboundNotice},
        Untrusted{"Forger", [](const auto& stick) { stick.set("forgeSignature", true); }, kUnreachableNotice},
        Untrusted{"Mute",
                  [](const auto& stick) {
                      stick.fault({{"code", command::Security}, {"drop", true}, {"count", -1}});
                  },
                  kUnreachableNotice}),
    [](const auto& info) { return info.param.name; });

TEST_P(UntrustedStick, GetsNothingForItsBoundSerialAndCostsNoBinding)
{
    const LogCapture log;
    // Starts unplugged so that the binding and the misbehaviour are both in place before the host
    // can talk to it; plug("os") then sets off the attempt.
    const SimulatedStick stick(QJsonObject{{"mode", "unplugged"}});
    bindToThisHost(stick);
    GetParam().prepare(stick);
    SessionHost host;
    // The host has a device object for the bound serial although the stick is not plugged in.
    host.find(stick)->config()->setRecordState(true);
    stick.plug("os");

    ASSERT_TRUE(waitUntil([&] { return log.contains("start Device os transfer error"); }));
    EXPECT_TRUE(showsText(openDialog("NmDialog"), GetParam().notice));
    EXPECT_TRUE(host.find(stick)->isOsFormHidden());
    EXPECT_TRUE(host.find(stick)->bound());
    host.quit();

    // Looked at after the quit, when the session can no longer add a request.
    for (const int code : {command::Versions, command::StartScreen, command::ReadScreen, command::ReadNetwork,
                           command::Binder})
        EXPECT_TRUE(stick.requests(code).isEmpty()) << code;
    // A failed check must not undo the binding, so the store is asked afresh by serial, beside the
    // device object asked above.
    EXPECT_TRUE(HostBindingStore(stick.serial()).isBound());
    EXPECT_FALSE(openDialog("NmDialog"));
}

TEST(Device, ARunningStickThatIsNotBoundShowsTheNotice)
{
    const SimulatedStick stick(QJsonObject{{"mode", "os"}});
    const SessionHost host;
    const auto device = host.awaitDevice(stick, DeviceKind::OsMode);

    device->doWork();
    EXPECT_TRUE(showsText(openDialog("NmDialog"), kUnboundNotice));
    EXPECT_FALSE(device->verifyDeviceBound());
    EXPECT_TRUE(device->isOsFormHidden());
}

/// A bound stick that has been told to boot and stays off the bus.
struct BootingStick {
    // The stick stays away for 600000 ms, longer than the boot timeouts of 300000 and 180000 ms
    // that the tests expect, so it cannot come back by itself before the timer matters.
    explicit BootingStick(QJsonObject settings)
        : stick(settings)
    {
        stick.set("restartMs", 600000);
        bindToThisHost(stick);
        device = host.emplace().awaitDevice(stick, DeviceKind::MassStorage);
        device->doWork();
        if (settings.contains("password"))
            unlock(device);
        // Both conditions are needed: booting() says that the boot was ordered, and the missing
        // usbIo() that the stick has gone from the bus.
        EXPECT_TRUE(waitUntil([this] { return device->booting() && !device->usbIo(); }));
    }

    QTimer* timer() const { return device->findChild<QTimer*>("bootTimer"); }

    SimulatedStick stick;
    // Created after the stick has been bound, and declared after it so that it is destroyed first.
    std::optional<SessionHost> host;
    QPointer<TarnixDevice> device;
};

TEST(Device, ABootThatTimesOutClosesTheSplashPage)
{
    QJsonObject updating = kLockedStick;
    updating["osUpdateStarted"] = "1";
    const BootingStick booting(updating);
    // A started update together with a password gives 300000 ms; the next test has the update
    // without a password and gets 180000.
    EXPECT_EQ(booting.timer()->interval(), 300000);
    EXPECT_EQ(booting.device->config()->getDeviceState(), deviceState::kBound);
    const QPointer window = booting.device->devicePage();
    ASSERT_TRUE(window);

    QSignalSpy disconnected(booting.host->manager(), &TarnixDeviceManage::signalDisconnectTarnixDevice);
    // Restarting with 0 replaces the interval of five minutes, so the timeout comes with the next
    // pass of the event loop.
    booting.timer()->start(0);
    ASSERT_TRUE(waitUntil([&] { return !window; }));
    // In contrast to a boot that succeeds, one that times out is reported as a disconnect, once.
    EXPECT_EQ(disconnected.size(), 1);
    EXPECT_EQ(booting.device->config()->getDeviceState(), deviceState::kOffline);
}

TEST(Device, AStickThatComesBackWithoutItsSystemEndsTheBoot)
{
    const BootingStick booting(QJsonObject{{"osUpdateStarted", "1"}});
    EXPECT_EQ(booting.timer()->interval(), 180000) << "a stick without a password never boots slowly";

    // Coming back as storage means that the system did not start. The boot must end on that, with
    // the timer still far from its end.
    booting.stick.plug("storage");
    booting.host->awaitDevice(booting.stick, DeviceKind::MassStorage);
    EXPECT_FALSE(booting.device->booting());
    EXPECT_FALSE(booting.device->devicePage());
}

TEST(Device, SurvivesAPullAtEachPromptOfTheBinding)
{
    const SessionHost host;
    const SimulatedStick owned(kLockedStick);
    const SimulatedStick named(kLockedStick);
    const SimulatedStick inviting({{"password", "2580"}, {"addKey", "123456"}});
    const SimulatedStick mistyped(kLockedStick);
    ScriptedUser user;
    // Steps queued by the caller come before the pull. isDone() then proves that the named dialog
    // did appear, and the null pointer that the device of an unbound stick is deleted after its
    // pull.
    const auto addAndPullAt = [&](const SimulatedStick& stick, const char* dialog) {
        user.pulls(stick, dialog);
        const auto device = host.awaitDevice(stick, DeviceKind::MassStorage);
        device->doWork();
        EXPECT_TRUE(user.isDone() && waitUntil([&] { return !device; })) << dialog;
    };

    addAndPullAt(owned, "InitSeedWidget");
    addAndPullAt(inviting, "pinPasswordDialog");
    user.entersProductKey(named);
    addAndPullAt(named, "DeviceNameDialog");
    // The key belongs to another stick than the one being added, which brings up the notice at
    // which that one is pulled.
    user.entersProductKey(owned);
    addAndPullAt(mistyped, "NmDialog");
    // The pull after the product key and the one after the wrong key must not leave a half-made
    // binding either.
    EXPECT_TRUE(AppSettings::value("bindDevices").toStringList().isEmpty());
    EXPECT_TRUE(waitUntil([] { return sessionThreads().isEmpty(); }));
}

TEST(Device, UnlocksAfterHavingBeenPulledAtTheUnlockPage)
{
    const SimulatedStick stick(kLockedStick);
    bindToThisHost(stick);
    const SessionHost host;
    const auto device = host.awaitDevice(stick, DeviceKind::MassStorage);
    device->doWork();
    ASSERT_TRUE(waitUntil([&] { return showsPage(device, "passwordPage"); }));

    stick.pull();
    // A bound stick keeps its device object when pulled, now of kind Unknown, while its window is
    // closed.
    host.awaitDevice(stick, DeviceKind::Unknown);
    EXPECT_FALSE(device->devicePage());
    stick.plug();
    host.awaitDevice(stick, DeviceKind::MassStorage)->doWork();
    // The pointer from before the pull is still good, as the same object serves the stick after it
    // is plugged in again.
    unlock(device);
    EXPECT_TRUE(awaitRequest(stick, command::ReadScreen));
}

TEST(Device, AQuitClosesAnOpenPrompt)
{
    const SimulatedStick stick;
    SessionHost host;
    ScriptedUser user;
    // The shutdown begins while the dialog is open and doWork() has not returned, so the prompt
    // has to close for the test to get any further.
    user.on("InitSeedWidget", [&](QWidget*) { host.manager()->beginShutdown(); });
    const auto device = host.awaitDevice(stick, DeviceKind::MassStorage);
    device->doWork();
    host.quit();
    EXPECT_FALSE(device);
}

TEST(Device, StopsTheStickBeforeTheHostSleepsAndResumesAfterwards)
{
    const RunningSession session;
    // The session has already caused resets, so the one sent for the sleep is counted from here.
    const qsizetype resets = session.stick.requests(command::ResetServer).size();

    session.device->disconnectDevice(true);
    session.host->manager()->stopHotplugMonitoring();
    // The names are joined so that a single search covers all threads; none with "usb-" in its
    // name may be left.
    ASSERT_TRUE(waitUntil([&] { return !sessionThreads().join(' ').contains("usb-"); }));
    ASSERT_TRUE(awaitRequest(session.stick, command::ResetServer, resets + 1));
    // The wait above is met by one more reset, and this check rules out a second.
    EXPECT_EQ(session.stick.requests(command::ResetServer).size(), resets + 1);
    EXPECT_FALSE(session.window());

    session.host->manager()->startHotplugMonitoring();
    // The stick stayed plugged in all the time, so a rescan is requested instead of relying on a
    // plug event. The second StartScreen has to follow without a doWork().
    session.host->manager()->requestRescan();
    EXPECT_TRUE(awaitRequest(session.stick, command::StartScreen, 2));
    EXPECT_FALSE(session.device->isOsFormHidden());
}

} // namespace
