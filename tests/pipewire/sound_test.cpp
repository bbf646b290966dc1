// As on GNOME: WirePlumber chooses the default devices, and pipewire-pulse serves the programs that speak
// PulseAudio's protocol, Tarnix among them.

#include "support/media/test_sound.h"
#include "support/program/main_road.h"
#include "support/security/stick_security.h"
#include "support/support.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace {

constexpr int kRoomTone = 660;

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

/// Has PipeWire end Tarnix's streams of one kind ("Stream/Output/Audio", "Stream/Input/Audio"), while it and
/// its devices stay, as a user can with pw-cli. Returns how many it ended.
int endTarnixStreams(const QString& mediaClass)
{
    int ended = 0;
    for (const QJsonValue object : QJsonDocument::fromJson(run("pw-dump").output).array()) {
        const QJsonObject properties = object["info"]["props"].toObject();
        if (properties["media.class"] == mediaClass && properties["application.name"] == "Tarnix")
            ended += run("pw-cli", {"destroy", QString::number(object["id"].toInt())}).succeeded();
    }
    return ended;
}

bool hearsTheRoom(const SimulatedStick& stick)
{
    const QJsonObject heard = stick.control("microphone");
    return heard["level"].toDouble() > 0.2 && std::abs(heard["frequency"].toDouble() - kRoomTone) < 30;
}

/// A stick that sounds a tone and listens, bound to this host before Tarnix starts.
struct ToneAndMicrophoneStick {
    static constexpr int kTone = 880;
    ToneAndMicrophoneStick()
        : stick({{"mode", "os"}, {"tone", kTone}, {"microphone", true}})
    {
        bindToThisHost(stick);
    }
    const SimulatedStick stick;
};

/// Tarnix showing that stick's screen, with the microphone switched on.
struct SoundBothWays : ToneAndMicrophoneStick {
    SoundBothWays()
    {
        enterRunningDevice(tarnix);
        tarnix.click("os_form #micButton");
    }
    const RunningTarnix tarnix;
};

TEST(PipeWire, TheMicrophoneCarriesTheRoomToTheStick)
{
    const RoomTone room(kRoomTone);
    const SimulatedStick stick({{"mode", "os"}, {"microphone", true}});
    bindToThisHost(stick);
    const RunningTarnix tarnix;
    enterRunningDevice(tarnix);

    tarnix.click("os_form #micButton");
    tarnix.await("the room's tone at the stick", [&] { return hearsTheRoom(stick); });
}

TEST(PipeWire, SoundBothWaysComesBackAfterTheServerEndedItsStreams)
{
    const RoomTone room(kRoomTone);
    const SoundBothWays sound;
    const SimulatedStick& stick = sound.stick;
    const RunningTarnix& tarnix = sound.tarnix;
    constexpr int kTone = SoundBothWays::kTone;
    SinkListener speakers("speakers");
    const auto packets = [&] { return stick.control("microphone")["packets"].toInt(); };
    for (int end = 1; end <= 2; ++end) {
        SCOPED_TRACE(end);
        tarnix.await("the tone at the speakers", [&] { return speakers.hears(kTone); });
        tarnix.await("the room's tone at the stick", [&] { return hearsTheRoom(stick); });

        // A listing taken while the server is at work can miss a stream.
        tarnix.await("the end of the output", [] { return endTarnixStreams("Stream/Output/Audio") == 1; });
        tarnix.await("the end of the capture", [] { return endTarnixStreams("Stream/Input/Audio") == 1; });
        tarnix.waitForLog("Audio output lost:", end);
        tarnix.waitForLog("Audio input lost:", end);
        const int before = packets();
        // Opened again so soon that the gap may be too short to hear.
        tarnix.waitForLog("Audio output back", end);
        tarnix.waitForLog("Audio input back", end);
        tarnix.await("the tone back at the speakers", [&] { return speakers.hears(kTone); });
        tarnix.await("the room's tone at the stick again",
                     [&] { return packets() > before + 20 && hearsTheRoom(stick); });
    }
}

// Longer than the toolkit's sound library looks for a server that went.
TEST(PipeWire, SoundBothWaysComesBackAfterTheServerWasAwayForLong)
{
    constexpr auto kAway = 6s;
    std::optional<RoomTone> room(kRoomTone);
    const SoundBothWays sound;
    const SimulatedStick& stick = sound.stick;
    const RunningTarnix& tarnix = sound.tarnix;
    constexpr int kTone = SoundBothWays::kTone;
    {
        SinkListener speakers("speakers");
        tarnix.await("the tone at the speakers", [&] { return speakers.hears(kTone); });
        tarnix.await("the room's tone at the stick", [&] { return hearsTheRoom(stick); });
    }

    {
        SoundServerOutage outage;
        room.reset(); // it ends with its server
        const QDeadlineTimer over(kAway);
        ASSERT_TRUE(waitUntil([&] { return over.hasExpired(); }, kAway + 1s));
    }
    room.emplace(kRoomTone);
    SinkListener speakers("speakers");
    EXPECT_TRUE(waitUntil([&] { return speakers.hears(kTone); }, 2500ms)) << "as soon as the server is back";
    tarnix.await("the tone back at the speakers", [&] { return speakers.hears(kTone); });
    const auto packets = [&] { return stick.control("microphone")["packets"].toInt(); };
    const int before = packets();
    tarnix.await("the room's tone at the stick again",
                 [&] { return packets() > before + 20 && hearsTheRoom(stick); });
}

} // namespace
