/*
 * Checks which devices the manager lists as simulated sticks come, go and replace each other, and
 * which signals it sends about them. Bindings are stored before the SessionHost is created, so
 * that the manager finds them when it starts. Signals are recorded by spies set up before the
 * event under test. Where a test expects that nothing happens, it first waits for a signal showing
 * that the manager has dealt with the event.
 */
#include "core/app_settings.h"
#include "support/security/stick_security.h"
#include "support/session/running_session.h"
#include "support/support.h"

#include <QSignalSpy>

namespace {

using Manager = TarnixDeviceManage;

TEST(DeviceManager, ListsEachBoundStickOnceBeforeAnyScan)
{
    // The serial "B" is stored twice. It has to be listed once, at its first place, which gives B,
    // A.
    AppSettings::setValue("bindDevices", QStringList{"B", "A", "B"});
    const SessionHost host;

    QStringList serials;
    for (const auto& device : host.manager()->devices()) {
        serials << device->serialNumber();
        EXPECT_TRUE(device->bound());
        EXPECT_EQ(device->config()->getDeviceState(), deviceState::kOffline);
    }
    EXPECT_EQ(serials, QStringList({"B", "A"}));
}

TEST(DeviceManager, KeepsABoundStickThatIsPulledAndForgetsAnUnboundOne)
{
    const SimulatedStick bound;
    // Unlike the other stick it is not bound to this host. Its settings are checked below as they
    // arrive in the device's configuration.
    const SimulatedStick stranger({{"sku", "KR01-A1"}, {"sn", "SN-7"}, {"uncleanShutdown", "1"}});
    bindToThisHost(bound);
    const SessionHost host;
    QSignalSpy deleted(host.manager(), &Manager::signalTarnixDeviceDeleted);

    const auto boundDevice = host.awaitDevice(bound, DeviceKind::MassStorage);
    const auto newDevice = host.awaitDevice(stranger, DeviceKind::MassStorage);
    EXPECT_EQ(boundDevice->config()->getDeviceState(), deviceState::kBound);
    EXPECT_EQ(newDevice->config()->getDeviceState(), deviceState::kUnbound);
    EXPECT_EQ(newDevice->config()->getDeviceName(), "TarnVane");
    EXPECT_EQ(newDevice->config()->getSN(), "SN-7");
    EXPECT_FALSE(newDevice->config()->getNormalShutdownState());

    bound.pull();
    stranger.pull();
    // The pointer to the unbound device turns null when that device is deleted. The bound device
    // stays and loses only its USB link.
    ASSERT_TRUE(waitUntil([&] { return !newDevice && !boundDevice->usbIo(); }));
    EXPECT_EQ(boundDevice->config()->getDeviceState(), deviceState::kOffline);
    // Comparing the whole list also shows that no deletion was announced for the bound stick.
    EXPECT_EQ(deleted, QList<QVariantList>{{stranger.serial()}});
}

// Where the main window is out of sight, the user is told of a window that went with its stick.
TEST(DeviceManager, SaysWhenAPulledStickTakesItsWindowWithIt)
{
    const SimulatedStick running({{"mode", "os"}});
    const SimulatedStick resting;
    bindToThisHost(running);
    bindToThisHost(resting);
    const SessionHost host;
    QSignalSpy lost(host.manager(), &Manager::signalDeviceWindowLost);
    const auto withWindow = host.awaitDevice(running, DeviceKind::OsMode);
    const auto withoutWindow = host.awaitDevice(resting, DeviceKind::MassStorage);
    // The screen is asked for once the session is under way, so the pull below does not come
    // before there is a window to lose.
    ASSERT_TRUE(awaitRequest(running, command::ReadScreen));

    // This one is pulled first, so a signal wrongly sent for it would already be in the list when
    // the lists are compared.
    resting.pull();
    ASSERT_TRUE(waitUntil([&] { return !withoutWindow->usbIo(); }));
    running.pull();
    ASSERT_TRUE(waitUntil([&] { return !withWindow->usbIo(); }));
    EXPECT_EQ(lost, QList<QVariantList>{{withWindow->config()->getDeviceName()}});
}

TEST(DeviceManager, GivesNoDeviceToAStickThatIsTooSlowOrShutDown)
{
    const SessionHost host;
    // Each case pairs a stick's settings with the signal that shows its prompt (true) and hides it
    // again (false).
    const std::pair<QJsonObject, void (Manager::*)(bool)> cases[] = {
        {{{"speed", 2}}, &Manager::signalDisplayUnsupportedUsbSpeedDialog},
        {{{"mode", "off"}}, &Manager::signalDisplayUnplugDeviceDialog},
    };
    for (const auto& [settings, prompt] : cases) {
        QSignalSpy shown(host.manager(), prompt);
        const SimulatedStick stick(settings);
        ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
        EXPECT_FALSE(host.find(stick));
        stick.pull();
        ASSERT_TRUE(waitUntil([&] { return shown.size() == 2; }));
        EXPECT_EQ(shown, QList<QVariantList>({{true}, {false}}));
    }
}

TEST(DeviceManager, TheRemovalOfAnOldLinkLeavesTheNewOneConnected)
{
    // Both sticks carry the same serial, so the second is taken for the same device with a new
    // link.
    const SimulatedStick old({{"serial", "TWIN"}});
    const SessionHost host;
    const auto device = host.awaitDevice(old, DeviceKind::MassStorage);
    const auto oldLink = device->usbIo();
    const SimulatedStick fresh({{"serial", "TWIN"}});
    ASSERT_TRUE(waitUntil([&] { return device->usbIo() != oldLink; }));

    // The signal serves as a mark that a removal has been handled, as it is sent for a stick of
    // normal speed too. Without the wait, the checks below could run before the manager has
    // noticed the pull.
    QSignalSpy anyRemoval(host.manager(), &Manager::signalDisplayUnsupportedUsbSpeedDialog);
    old.pull();
    ASSERT_TRUE(waitUntil([&] { return !anyRemoval.isEmpty(); }));
    ASSERT_TRUE(host.find(fresh));
    EXPECT_EQ(device->devType(), DeviceKind::MassStorage);
}

TEST(DeviceManager, AQuitEndsEveryThreadAndIgnoresLaterSticks)
{
    RunningSession session;
    const SimulatedStick other;
    session.host->awaitDevice(other, DeviceKind::MassStorage);
    // Makes sure that threads were running at all; otherwise the wait for an empty list would
    // prove nothing.
    ASSERT_GT(sessionThreads().size(), 8);

    session.host->quit();
    EXPECT_FALSE(session.device);
    EXPECT_TRUE(waitUntil([] { return sessionThreads().isEmpty(); }))
        << qPrintable(sessionThreads().join(' '));

    QSignalSpy anyRemoval(session.host->manager(), &Manager::signalDisplayUnsupportedUsbSpeedDialog);
    // It appears before `other` is pulled, so the wait for that removal gives the manager time to
    // notice it as well.
    const SimulatedStick late;
    other.pull();
    ASSERT_TRUE(waitUntil([&] { return !anyRemoval.isEmpty(); }));
    session.host->quit(); // a second request is answered too
    EXPECT_TRUE(session.host->manager()->devices().isEmpty());
}

} // namespace
