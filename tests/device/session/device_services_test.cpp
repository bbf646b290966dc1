/*
 * Runs a host session against a simulated stick and checks the services that the two exchange over
 * binder: which ones reach the stick, what its answers leave in the config, and how a shared
 * folder, a pull or a reboot request is carried out. A test typically builds a RunningSession from
 * JSON settings for the stick, changes the config or emits a signal of the window, and then waits
 * for the effect, since it arrives asynchronously. What the stick received is read from its
 * recorded events.
 */
#include "binder/transfer_types.h"
#include "core/shown_text.h"
#include "support/binder/stick_binder.h"
#include "support/session/running_session.h"
#include "support/support.h"
#include "ui/device_window/os_form.h"

#include <QFileDialog>

namespace {

constexpr int kQueryDocument = 2;

// The one file inside serves as a marker: a query for "/second" that succeeds shows which folder
// is being served.
QString folderWith(const QString& fileName)
{
    const QString folder = makeTempFolder();
    writeFile(folder + '/' + fileName, "content");
    return folder;
}

qsizetype callsOf(const SimulatedStick& stick, const QString& service)
{
    // An offer and a withdrawal both name the service, so each adds one to the count.
    return std::ranges::count(stick.events("binder"), service,
                              [](const auto& call) { return call["service"].toString(); });
}

TEST(DeviceServices, AMissingServiceDoesNotKeepTheOthersAway)
{
    const RunningSession session({{"missingServices", QJsonArray{"sharedFolderService", "backupService"}},
                                  {"osVersion", "7.1"},
                                  {"storageSize", "128 GB"}});
    EXPECT_TRUE(waitUntil([&] { return StickBinder(session.stick, "flashTransferService").isHandedOver(); }));
    EXPECT_TRUE(waitUntil([&] { return session.config()->getDeviceVersion() == "7.1"; }));
    // Compared without a wait, so the test relies on the capacity being in the config by the time
    // the version is.
    EXPECT_EQ(session.config()->getDeviceCapacity(), "128 GB");
}

TEST(DeviceServices, AnEmptyAnswerLeavesTheKnownVersion)
{
    const RunningSession session({{"osVersion", ""}, {"storageSize", "128 GB"}},
                                 [](ConfigManager& config) { config.setDeviceVersion("7.0"); });
    // The capacity is the sign that the answers have been taken in. Without this wait the old
    // version would still be there simply because nothing had arrived yet.
    ASSERT_TRUE(waitUntil([&] { return session.config()->getDeviceCapacity() == "128 GB"; }));
    EXPECT_EQ(session.config()->getDeviceVersion(), "7.0");
}

TEST(DeviceServices, KeepsWhatTheDeviceSaysOfItselfToOneShortLine)
{
    // U+202E is the right-to-left override. The line break has to become a space and the override
    // has to vanish, so that a version text can neither begin a log line of its own nor reorder
    // what is shown.
    const RunningSession session({{"osVersion", "7.2\n[2026-01-01 00:00:00.000] [INFO] forged\u202E"},
                                  {"storageSize", QString(100'000, '8')}});
    ASSERT_TRUE(waitUntil([&] { return !session.config()->getDeviceCapacity().isEmpty(); }));
    EXPECT_EQ(session.config()->getDeviceVersion(), "7.2 [2026-01-01 00:00:00.000] [INFO] forged");
    // The ellipsis comes on top of the limit, so a shortened text is kMaxShownLineLength + 1
    // characters long.
    EXPECT_EQ(session.config()->getDeviceCapacity(), QString(kMaxShownLineLength, '8') + "…");
}

TEST(DeviceServices, TheScreenRunsWithoutAnyService)
{
    const LogCapture log;
    const RunningSession session({{"noServiceManager", true}});
    emit session.window()->triggerReboot();
    session.config()->setShareFolderState(true);
    EXPECT_TRUE(session.device->verifyDeviceBound()); // the worker has got past both
    EXPECT_TRUE(log.contains("VBinder service is unsupported, continue basic transfer"));
    EXPECT_FALSE(session.device->persistLogService());
}

TEST(DeviceServices, TheSharedFolderFollowsItsSwitchAndItsPath)
{
    const RunningSession session({}, [](ConfigManager& config) {
        // Path and switch are both set in the config callback of the session, so the first offer
        // is already one of this folder.
        config.setShareFolderPath(folderWith("first"));
        config.setShareFolderState(true);
    });
    const StickBinder folder(session.stick, "sharedFolderService");
    const auto calls = [&] { return callsOf(session.stick, "sharedFolderService"); };
    ASSERT_TRUE(waitUntil([&] { return folder.isHandedOver(); }));
    EXPECT_TRUE(folder.call(kQueryDocument, "/first").ok());

    session.config()->setShareFolderPath(folderWith("second"));
    // The three calls are the first offer, the withdrawal and the second offer. Waiting for
    // isHandedOver() would not do, as that still holds for the first folder.
    ASSERT_TRUE(waitUntil([&] { return calls() == 3; })) << "withdrawn, then offered again";
    EXPECT_TRUE(folder.call(kQueryDocument, "/second").ok());

    // Switched off before the offer that follows a change of path is due.
    const LogCapture log;
    session.config()->setShareFolderPath(folderWith("third"));
    // This capture began after the second offer, so it holds one "provider null" for the change of
    // path. Turning the switch off adds another, which makes the 2 expected below.
    ASSERT_TRUE(waitUntil([&] { return log.contains("provider null"); }));
    session.config()->setShareFolderState(false);
    ASSERT_TRUE(waitUntil([&] { return log.count("provider null") == 2 && !folder.isHandedOver(); }));
    // Here the wait has to run out: a pending offer gets 600 ms in which to turn up, and must not.
    EXPECT_FALSE(waitUntil([&] { return folder.isHandedOver(); }, 600ms));
}

TEST(DeviceServices, SharingThatWasNeverOnSendsNothing)
{
    const RunningSession session;
    ASSERT_FALSE(session.config()->getShareFolderState());
    // Another service being handed over shows that offers are being made, which gives the count of
    // 0 its meaning.
    ASSERT_TRUE(waitUntil([&] { return StickBinder(session.stick, "notificationService").isHandedOver(); }));
    EXPECT_EQ(callsOf(session.stick, "sharedFolderService"), 0);

    // On and off follow each other without a wait, and still both calls have to reach the stick.
    session.config()->setShareFolderPath(folderWith("first"));
    session.config()->setShareFolderState(true);
    session.config()->setShareFolderState(false);
    EXPECT_TRUE(waitUntil([&] { return callsOf(session.stick, "sharedFolderService") == 2; }))
        << "offered and taken back";
}

TEST(DeviceServices, APullClosesTheTransferChooserOfTheWindow)
{
    constexpr int kOpenImportSession = 2;
    constexpr int kLaunchFileChooser = 4;
    RunningSession session;
    const StickBinder provider(session.stick, "flashTransferService");
    ASSERT_TRUE(waitUntil([&] { return provider.isHandedOver(); }));
    // The QPointer turns null when the window is destroyed, which is what the last wait looks for.
    const QPointer window = session.window();

    // The chooser runs an event loop of its own, from which only a timer gets a word in.
    QTimer puller;
    puller.callOnTimeout(&puller, [&] {
        // The pull has to come while the chooser is open. The timer is stopped first so that the
        // stick is pulled once.
        if (window->findChild<QFileDialog*>()) {
            puller.stop();
            session.stick.pull();
        }
    });
    puller.start(10);
    provider.open(kOpenImportSession).callOneWay(kLaunchFileChooser, FlashTransferFileChooserType("file"));

    EXPECT_TRUE(waitUntil([&] { return !window; }));
    session.host->quit();
}

TEST(DeviceServices, TheWindowRebootsAndShutsDownTheStick)
{
    // Each signal is paired with the mode in which the stick must end up; std::invoke emits it on
    // the window. Every pass needs a session of its own, because the request before has taken its
    // stick out of the running system.
    for (const auto& [request, mode] :
         {std::pair{&os_form::triggerReboot, "storage"}, {&os_form::triggerShoutDown, "off"}}) {
        const RunningSession session;
        std::invoke(request, session.window());
        EXPECT_TRUE(waitUntil([&] { return session.stick.mode() == mode; })) << mode;
    }
}

} // namespace
