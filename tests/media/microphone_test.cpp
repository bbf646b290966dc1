#include "media/aac_encoder_device.h"
#include "media/mic_server.h"
#include "support/media/test_sound.h"
#include "support/support.h"

#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QSignalSpy>

#include <algorithm>
#include <optional>

namespace {

constexpr int kPitch = 800;
constexpr int kHeaderSize = 7;

struct Packet {
    QByteArray data;
    qint64 pts;
    uint32_t flag;
};

template <typename Source>
void collect(Source& source, QList<Packet>& packets)
{
    QObject::connect(&source, &Source::sigPacketReady, &source,
                     [&packets](QSharedPointer<const QByteArray> data, uint64_t pts, uint32_t flag) {
                         packets.append({*data, qint64(pts), flag});
                     });
}

/// Checks each header as the device reads it, and makes it one that other decoders accept.
QByteArray standardAdts(const QList<Packet>& packets)
{
    QByteArray stream;
    for (auto [data, pts, flag] : packets) {
        EXPECT_EQ(flag, 1u);
        EXPECT_EQ((data[3] & 3) << 11 | uchar(data[4]) << 3 | uchar(data[5]) >> 5, data.size() - kHeaderSize);
        data[4] = char(data.size() >> 3);
        data[5] = char(data.size() << 5 | 0x1F);
        stream += data;
    }
    return stream;
}

/// Whether the sound that the packets carry, the configuration left out, is the room's tone.
bool carryTheTone(const QList<Packet>& packets)
{
    QList<Packet> sound = packets;
    sound.removeIf([](const Packet& packet) { return packet.flag != 1; });
    return sound.size() > 20 && toneLevel(decodeAac(standardAdts(sound)), kPitch) > 0.2;
}

void pactl(const QString& command)
{
    EXPECT_TRUE(run("pactl", command.split(' ')).succeeded()) << qPrintable(command);
}

/// The lines of the server's captures that belong to programs such as this one, not to the server itself.
QByteArrayList captures()
{
    const QByteArray all
        = run("pactl", {"--server=" + sandboxSoundServer(), "list", "short", "source-outputs"}).output;
    QByteArrayList programs = all.split('\n');
    programs.removeIf([](const QByteArray& line) { return !line.contains("protocol-native"); });
    return programs;
}

/// Whether the packets are a capture from its beginning: the configuration, then sound from a new encoder.
bool beginACapture(const QList<Packet>& packets)
{
    return packets.size() > 2 && packets[0].data.toHex() == "fff15040005ffc1208" && packets[0].flag == 2
           && packets[1].flag == 1 && packets[1].pts == -1024;
}

} // namespace

TEST(MicrophoneEncoder, DoesNotCareWhereWritesEnd)
{
    const QByteArray samples = tone(kPitch, 0.5);
    QList<Packet> whole, pieces;
    AacEncoderDevice first, second;
    collect(first, whole);
    collect(second, pieces);

    EXPECT_EQ(first.write(samples), samples.size());
    for (qsizetype offset = 0; offset < samples.size(); offset += 1001)
        second.write(samples.mid(offset, 1001));

    EXPECT_EQ(second.bytesToWrite(), 4096 - samples.size() % 4096);
    EXPECT_EQ(standardAdts(pieces), standardAdts(whole));
    EXPECT_EQ(whole.at(0).pts, -1024);
    EXPECT_EQ(whole.at(2).pts, 1024);
}

TEST(Microphone, CarriesAToneEvenWhenSwitchedOnAtOnce)
{
    const RoomTone room(kPitch);
    QList<Packet> packets;
    MicServer server;
    collect(server, packets);

    for (int capture = 0; capture < 2; ++capture) {
        packets.clear();
        server.onMicStateChanged(true);
        server.onMicStateChanged(true);
        ASSERT_TRUE(waitUntil([&] { return packets.size() > 20; }));
        EXPECT_EQ(packets[0].data.toHex(), "fff15040005ffc1208");
        EXPECT_EQ(packets[0].flag, 2u);
        EXPECT_EQ(packets[1].pts, -1024);
        EXPECT_TRUE(
            waitUntil([&] { return toneLevel(decodeAac(standardAdts(packets.mid(1))), kPitch) > 0.2; }));
        server.onMicStateChanged(false);
        // The capture ends on its own thread: what it sent before that may still be on its way here.
        ASSERT_TRUE(waitUntil([] { return captures().isEmpty(); }));
        QCoreApplication::processEvents();
    }
}

// However a capture ends while the microphone is wanted, the next one begins as the first did.
TEST(Microphone, BeginsEachCaptureWithTheConfiguration)
{
    const struct {
        const char* end;
        std::function<void(MicServer&)> endCapture;
    } ends[] = {
        {"another input",
         [](MicServer& server) {
             server.onInputDeviceChanged(
                 QSharedPointer<const QAudioDevice>::create(QMediaDevices::defaultAudioInput()));
         }},
        {"the server ended it",
         [](MicServer&) {
             tellSoundServer("kill-source-output " + captures().value(0).split('\t').value(0));
         }},
    };
    QList<Packet> packets;
    MicServer server;
    collect(server, packets);
    server.onMicStateChanged(true);
    ASSERT_TRUE(waitUntil([&] { return packets.size() > 2; }));
    for (const auto& [end, endCapture] : ends) {
        SCOPED_TRACE(end);
        ASSERT_TRUE(waitUntil([] { return captures().size() == 1; }));
        const qsizetype ending = packets.size();
        endCapture(server);
        // The packets of the capture before may still come first.
        const auto begun = [&] {
            for (qsizetype i = ending; i < packets.size(); ++i) {
                if (packets[i].flag == AacEncoderDevice::kConfigFlag)
                    return i;
            }
            return qsizetype(-1);
        };
        ASSERT_TRUE(waitUntil([&] { return begun() >= 0 && packets.size() > begun() + 2; }));
        EXPECT_TRUE(beginACapture(packets.mid(begun())));
    }
}

// The server restarts at once, as after an update, or stays away for longer than one look for it.
TEST(Microphone, ComesBackAfterTheSoundServerWasAway)
{
    std::optional<RoomTone> room(kPitch);
    QList<Packet> packets;
    MicServer server;
    collect(server, packets);
    server.onMicStateChanged(true);
    const auto hearsTheRoom = [&] { return carryTheTone(packets); };
    ASSERT_TRUE(waitUntil(hearsTheRoom));

    for (const std::chrono::milliseconds away : {0ms, 6000ms}) {
        const qsizetype ending = packets.size();
        {
            SoundServerOutage outage;
            room.reset(); // it ends with its server
            const QDeadlineTimer over(away);
            ASSERT_TRUE(waitUntil([&] { return over.hasExpired(); }, away + 1s));
        }
        room.emplace(kPitch);
        EXPECT_TRUE(waitUntil([&] {
            return std::ranges::any_of(packets.mid(ending),
                                       [](const Packet& packet) { return packet.flag == 2; });
        })) << "a configuration in front of the new capture";
        packets.clear();
        EXPECT_TRUE(waitUntil(hearsTheRoom)) << away.count() << " ms away";
        EXPECT_EQ(run("pactl", {"list", "short", "source-outputs"}).output.count("protocol-native"), 1);
    }
}

// The server ends the capture and then takes connections without answering them, as one that hangs: the
// session's thread goes on all the while, and the capture is back once the server answers.
TEST(Microphone, NeverHoldsTheSessionWhileItLooksForAServerThatDoesNotAnswer)
{
    const RoomTone room(kPitch);
    QList<Packet> packets;
    MicServer server;
    collect(server, packets);
    server.onMicStateChanged(true);
    ASSERT_TRUE(waitUntil([&] { return carryTheTone(packets); }));

    const QByteArrayList capture = captures();
    ASSERT_EQ(capture.size(), 1);
    std::optional<SilentSoundServer> silent(std::in_place);
    const LoopPauses pauses;
    tellSoundServer("kill-source-output " + capture[0].split('\t').value(0));
    const QDeadlineTimer looking(5s); // past the first look and its wait for an answer
    ASSERT_TRUE(waitUntil([&] { return looking.hasExpired(); }, 6s));
    EXPECT_LT(pauses.longest(), 1s) << pauses.longest().count() << " ms";

    silent.reset();
    packets.clear();
    EXPECT_TRUE(waitUntil([&] { return carryTheTone(packets); }));
    EXPECT_EQ(captures().size(), 1);
}

// A session can begin while the server does not answer: the microphone comes once it does, without being
// switched again.
TEST(Microphone, ComesByItselfOnceTheServerAnswers)
{
    const RoomTone room(kPitch);
    std::optional<SilentSoundServer> silent(std::in_place);
    const LogCapture log;
    QList<Packet> packets;
    MicServer server;
    collect(server, packets);
    server.onMicStateChanged(true);
    ASSERT_TRUE(
        waitUntil([&] { return log.contains("Open audio input fail the sound server did not answer"); }));

    silent.reset();
    EXPECT_TRUE(waitUntil([&] { return carryTheTone(packets); }));
    EXPECT_TRUE(beginACapture(packets));
}

TEST(Microphone, WaitsForTheFirstInputOfAComputerThatHasNone)
{
    pactl("unload-module module-null-sink");
    const LogCapture log;
    QList<Packet> packets;
    MicServer server;
    collect(server, packets);
    server.onMicStateChanged(true);
    ASSERT_TRUE(waitUntil([&] { return log.contains("Open audio input fail no default audio device"); }));
    EXPECT_TRUE(packets.isEmpty());

    pactl("load-module module-null-sink sink_name=room");
    pactl("load-module module-remap-source source_name=microphone master=room.monitor");
    EXPECT_TRUE(waitUntil([&] { return beginACapture(packets); }));
}

// The session's next queued call can be the one that destroys the server.
TEST(Microphone, RunsNoQueuedCallsWhileItSwitchesOff)
{
    QList<Packet> packets;
    MicServer server;
    collect(server, packets);
    server.onMicStateChanged(true);
    ASSERT_TRUE(waitUntil([&] { return packets.size() > 2; }));

    bool called = false;
    QMetaObject::invokeMethod(
        &server, [&] { called = true; }, Qt::QueuedConnection);
    server.onMicStateChanged(false);
    EXPECT_FALSE(called);
    EXPECT_TRUE(waitUntil([&] { return called; }));
}
