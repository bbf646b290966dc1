/*
 * Plays the user at a real desktop, with pointer, keyboard and sound server, and checks what
 * reaches a simulated stick and what comes back on the screen or the speakers. The tests wait for
 * the right window to be active before they type or click, since such input goes to whichever
 * window has the focus. Effects arrive asynchronously, so they are polled with waitUntil. The
 * sound tests recognise their own signal by the frequency of its tone.
 */
#include "media/video_render_player_widget.h"
#include "support/desktop.h"
#include "support/media/test_sound.h"
#include "support/security/stick_security.h"
#include "support/session/running_session.h"
#include "support/support.h"
#include "ui/device_window/os_form.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QLineEdit>

#include <optional>

namespace {

/// The stick marks the last touch on its screen in this colour.
bool isTouchMark(QColor seen)
{
    // Adds up the differences of the three channels, so that a slightly shifted colour still
    // counts. A pixel of (240, 170, 90) is 15 + 9 + 19 = 43 away and passes; white is 0 + 76 + 184
    // = 260 away and does not.
    const QColor mark(0xFF, 0xB3, 0x47);
    return std::abs(seen.red() - mark.red()) + std::abs(seen.green() - mark.green())
               + std::abs(seen.blue() - mark.blue())
           < 60;
}

TEST(SessionOnDesktop, AClickComesBackAsAMarkUnderThePointerAtEachRotation)
{
    const RunningSession session;
    const auto* player = session.window()->videoRenderPlayerWidget();
    ASSERT_TRUE(
        waitUntil([&] { return player->hasRenderedFirstFrame() && session.window()->isActiveWindow(); }));

    for (const int angle : {0, 90, 180, 270}) {
        session.stick.control("rotate", {{"angle", angle}});
        ASSERT_TRUE(waitUntil([&] {
            // The picture is upright at 0 and 180 and wide at 90 and 270. Neighbouring angles
            // differ in shape, so a widget that has not yet followed the last rotation cannot pass
            // for a finished one.
            const double shape = double(player->width()) / player->height();
            return session.config()->getRotateAngle() == angle && (shape > 1) == (angle % 180 != 0);
        }));
        // The window manager may still be moving the window, so the click is repeated.
        EXPECT_TRUE(waitUntil([&] {
            // The point lies off both centre lines, so a wrongly rotated click lands elsewhere: in
            // a 400 by 900 player it is (100, 600), and half a turn would put it at (300, 300). It
            // is worked out anew at each try, as the window may have moved.
            const QPoint pointer = screenPosition(player, {player->width() / 4, player->height() * 2 / 3});
            clickAt(pointer);
            // Each click gets up to three seconds to come back as a mark before the next one is
            // made.
            return waitUntil([&] { return isTouchMark(grabScreen().pixelColor(pointer)); }, 3s);
        })) << angle;
    }
}

TEST(SessionOnDesktop, KeysReachTheStickDownAndUp)
{
    constexpr int kAndroidKeyA = 29;
    const RunningSession session;
    ASSERT_TRUE(waitUntil([&] { return session.window()->isActiveWindow(); }));

    xdotool({"key", "a"});
    // One keystroke has to arrive as exactly two events.
    ASSERT_TRUE(waitUntil([&] { return session.stick.events("key").size() == 2; }));
    int action = 0;
    for (const QJsonObject& event : session.stick.events("key")) {
        EXPECT_EQ(event["key"], kAndroidKeyA);
        // The first event must carry action 1 and the second action 2, so a swapped or doubled
        // event fails.
        EXPECT_EQ(event["action"], ++action);
        // The event times are in milliseconds and may be up to two minutes away from the host's
        // clock.
        EXPECT_NEAR(event["time"].toDouble(), QDateTime::currentMSecsSinceEpoch(), 120000);
    }
}

TEST(SessionOnDesktop, ASecondStartOfTheProgramBringsAMinimisedWindowBack)
{
    const RunningSession session;
    ASSERT_TRUE(waitUntil(
        [&] { return session.window()->isActiveWindow() && session.device->isOsTransferStarted(); }));
    session.window()->showMinimized();
    // Without this wait the last check could pass on the state from before the window was
    // minimised.
    ASSERT_TRUE(waitUntil([&] { return !session.window()->isActiveWindow(); }));

    session.host->manager()->activateDeviceWindows();
    EXPECT_TRUE(
        waitUntil([&] { return session.window()->isActiveWindow() && !session.window()->isMinimized(); }));
}

TEST(SessionOnDesktop, SoundPlaysInEachSessionAndFollowsTheHostsOutput)
{
    constexpr int kTone = 880;
    // The stored mute is switched on before the session starts, and the tone is expected all the
    // same.
    const RunningSession session({{"tone", kTone}}, [](ConfigManager& config) { config.setMuteState(true); });
    SinkListener speakers("speakers");
    ASSERT_TRUE(waitUntil([&] { return speakers.hears(kTone); }));

    session.device->stopOsTransfer();
    // The silence has to be seen first, or the tone of the first session could pass for that of
    // the second.
    ASSERT_TRUE(waitUntil([&] { return !speakers.hears(kTone); }));
    session.device->doWork();
    ASSERT_TRUE(waitUntil([&] { return speakers.hears(kTone); }));

    SinkListener headphones("headphones");
    run("pactl", {"set-default-sink", "headphones"});
    session.device->notifyHostAudioOutputInvalidated();
    // Both halves are needed: the sound has to move to the new output, not play on the two at
    // once.
    EXPECT_TRUE(waitUntil([&] { return headphones.hears(kTone) && !speakers.hears(kTone); }));
}

TEST(SessionOnDesktop, TheMicrophoneIsLentOnlyWhileItsSwitchIsOn)
{
    constexpr int kTone = 660;
    const RoomTone room(kTone);
    const RunningSession session({{"microphone", true}},
                                 [](ConfigManager& config) { config.setRecordState(false); });
    const auto heard = [&](const char* what) { return session.stick.control("microphone")[what].toDouble(); };
    // With the switch off, neither the thread that would serve the microphone nor a single packet
    // may be there.
    EXPECT_FALSE(sessionThreads().contains("usb-status"));
    EXPECT_EQ(heard("packets"), 0);

    session.config()->setRecordState(true);
    // A measured frequency between 630 and 690 counts as the room's tone.
    ASSERT_TRUE(waitUntil([&] { return std::abs(heard("frequency") - kTone) < 30; }));

    session.config()->setRecordState(false);
    // This counts the recording streams of the server's native clients, whoever owns them, so
    // nothing else may be recording during the test.
    EXPECT_TRUE(waitUntil([] {
        return run("pactl", {"list", "short", "source-outputs"}).output.count("protocol-native") == 0;
    }));
}

// However the sound server fails, the microphone's switch stays where the user left it: switched in quick
// succession while the server is away, the microphone is lent once the server is back exactly when the
// switch was left on.
TEST(SessionOnDesktop, TheMicrophonesSwitchStandsWhileTheSoundServerIsAway)
{
    constexpr int kTone = 660;
    // Optional, because the tone has to be ended and started again around each outage.
    std::optional<RoomTone> room(kTone);
    const RunningSession session({{"microphone", true}},
                                 [](ConfigManager& config) { config.setRecordState(true); });
    const auto heard = [&](const char* what) { return session.stick.control("microphone")[what].toDouble(); };
    const auto hearsTheRoom = [&] { return std::abs(heard("frequency") - kTone) < 30; };
    const auto lent = [] {
        return run("pactl", {"list", "short", "source-outputs"}).output.count("protocol-native") > 0;
    };
    ASSERT_TRUE(waitUntil(hearsTheRoom));

    // Each sequence starts from the state that the one before it left, beginning with on. They end
    // on, on, off, on, off and on, and some begin by setting the state that already holds.
    const QList<QList<bool>> sequences = {
        {false, true}, {true}, {true, false}, {false, true, false, true}, {true, false}, {true, false, true}};
    for (const QList<bool>& switches : sequences) {
        SCOPED_TRACE(testing::PrintToString(switches));
        {
            // The outage lasts until the end of this block, so the switches are set while the
            // server is away and the results are checked once it is back.
            SoundServerOutage outage;
            room.reset(); // it ends with its server
            for (const bool on : switches) {
                session.config()->setRecordState(on);
                // Within a second in all, and each switch read by the stick's status poller.
                const QDeadlineTimer read(300ms);
                ASSERT_TRUE(waitUntil([&] { return read.hasExpired(); }, 1s));
            }
        }
        room.emplace(kTone);
        const bool on = switches.last();
        EXPECT_EQ(session.config()->getRecordState(), on);
        if (on) {
            // The stick may still report the packets and the frequency from before the outage, so
            // more than 20 new packets are required as well.
            const double before = heard("packets");
            EXPECT_TRUE(waitUntil([&] { return heard("packets") > before + 20 && hearsTheRoom(); }));
        } else {
            // Passing means that the wait runs out, so this branch takes the full three seconds.
            EXPECT_FALSE(waitUntil(lent, 3s)) << "past the longest interval between two tries";
        }
    }
}

// Typing a password for one stick while another one comes up with its screen.
TEST(SessionOnDesktop, ASecondSticksWindowLeavesTheKeyboardWhereTheUserTypes)
{
    const SimulatedStick locked({{"password", "open sesame"}, {"passwordType", "text"}});
    // It starts unplugged, so that its window opens only after half of the password has been
    // typed.
    const SimulatedStick running({{"mode", "unplugged"}});
    bindToThisHost(locked);
    bindToThisHost(running);
    const SessionHost host;
    QLineEdit mainWindow; // where the user clicks the first stick's card
    mainWindow.show();
    mainWindow.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return mainWindow.isActiveWindow(); }));

    const auto first = host.awaitDevice(locked, DeviceKind::MassStorage);
    first->doWork();
    ASSERT_TRUE(waitUntil([&] {
        // The page may not exist yet during the first polls, hence the null check before each use.
        const os_form* window = first->devicePage();
        return window && window->isActiveWindow() && window->findChild<QWidget*>("passwordPage")->isVisible();
    }));
    // Half of "open sesame". The rest follows once the second window shows a picture, which is
    // when it could take the keyboard away.
    xdotool({"type", "open "});

    running.plug("os");
    const auto second = host.awaitDevice(running, DeviceKind::OsMode);
    ASSERT_TRUE(waitUntil([&] {
        const os_form* window = second->devicePage();
        return window && window->isVisible() && window->videoRenderPlayerWidget()->hasRenderedFirstFrame();
    }));
    xdotool({"type", "sesame"});
    xdotool({"key", "Return"});
    // The stick starts only with the whole password, so a half that went to another window would
    // be noticed here; the checks below tell where it went.
    EXPECT_TRUE(waitUntil([&] { return first->booting(); }));
    EXPECT_TRUE(first->devicePage()->isActiveWindow());
    EXPECT_TRUE(running.events("key").isEmpty());
    EXPECT_TRUE(mainWindow.text().isEmpty());
}

} // namespace
