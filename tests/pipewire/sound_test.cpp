// As on GNOME: WirePlumber chooses the default devices, and pipewire-pulse serves the programs that speak
// PulseAudio's protocol, Qt among them.

#include "support/media/test_sound.h"
#include "support/program/main_road.h"
#include "support/security/stick_security.h"
#include "support/support.h"

namespace {

void setDefaultSink(const QString& sink)
{
    ASSERT_TRUE(run("pactl", {"set-default-sink", sink}).succeeded()) << qPrintable(sink);
}

TEST(PipeWire, TheSticksSoundFollowsTheDefaultSinkAndOutlastsARestartOfTheServer)
{
    constexpr int kTone = 880;
    const SimulatedStick stick({{"mode", "unplugged"}, {"password", "2580"}, {"tone", kTone}});
    const RunningTarnix tarnix;
    stick.plug();
    enterProductKey(tarnix, stick);
    finishAdding(tarnix, "My stick");
    unlockWithPin(tarnix, "2580");
    waitForPicture(tarnix);

    {
        SinkListener speakers("speakers");
        tarnix.await("the tone at the speakers", [&] { return speakers.hears(kTone); });
        SinkListener headphones("headphones");
        setDefaultSink("headphones");
        tarnix.await("the tone on the headphones alone",
                     [&] { return headphones.hears(kTone) && !speakers.hears(kTone); });
    }

    SoundServerOutage outage;
    tarnix.waitForLog("Windows audio endpoint invalidated, reason: 1"); // the server has gone
    outage.end();
    SinkListener speakers("speakers");
    tarnix.await("the tone back at the speakers", [&] { return speakers.hears(kTone); });
    SinkListener headphones("headphones");
    setDefaultSink("headphones");
    tarnix.await("the tone on the headphones again",
                 [&] { return headphones.hears(kTone) && !speakers.hears(kTone); });
}

TEST(PipeWire, TheMicrophoneCarriesTheRoomToTheStick)
{
    constexpr int kTone = 660;
    const RoomTone room(kTone);
    const SimulatedStick stick({{"mode", "os"}, {"microphone", true}});
    bindToThisHost(stick);
    const RunningTarnix tarnix;
    enterRunningDevice(tarnix);

    tarnix.click("os_form #micButton");
    tarnix.await("the room's tone at the stick", [&] {
        const QJsonObject heard = stick.control("microphone");
        return heard["level"].toDouble() > 0.2 && std::abs(heard["frequency"].toDouble() - kTone) < 30;
    });
}

} // namespace
