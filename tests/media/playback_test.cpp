#include "core/owning_thread.h"
#include "media/aac_decoder.h"
#include "media/aac_encoder_device.h"
#include "media/aac_player.h"
#include "media/audio_io_device.h"
#include "media/mic_server.h"
#include "media/quiet_log.h"
#include "media/windows_audio_session_monitor.h"
#include "support/media/test_sound.h"
#include "support/support.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

extern "C" {
#include <libavutil/mem.h>
}

#include <atomic>
#include <climits>
#include <optional>
#include <string_view>

namespace {

constexpr int kPitch = 1000;
// From the moment the sound server is there again, whatever it did meanwhile, until the output and the
// microphone have opened; what they then play and capture takes as long as the machine needs.
constexpr std::chrono::milliseconds kBackWithin = 2500ms;

QSharedPointer<QByteArray> chunk(qsizetype size, char value)
{
    return QSharedPointer<QByteArray>::create(size, value);
}

void decode(AacDecoder& decoder, const QByteArray& frame)
{
    QMetaObject::invokeMethod(&decoder, [&decoder, frame] {
        decoder.onAudioAacFrameRecv(QSharedPointer<bytes>::create(toBytes("head" + frame)), 4,
                                    int(frame.size()), 0);
    });
}

QByteArray pactl(const QString& command)
{
    const RunResult result = run("pactl", command.split(' '));
    EXPECT_TRUE(result.succeeded()) << qPrintable(command);
    return result.output.trimmed();
}

/// Whether the output and the microphone have opened again since they failed.
bool bothBack(const LogCapture& log)
{
    return log.contains("Audio output back") && log.contains("Audio input back");
}

/// Asks the monitor to start or to refresh, and returns its answer: whether it watches the default output.
bool watchesAfter(WindowsAudioSessionMonitor& monitor, void (WindowsAudioSessionMonitor::*ask)())
{
    QSignalSpy answers(&monitor, ask == &WindowsAudioSessionMonitor::start
                                     ? &WindowsAudioSessionMonitor::started
                                     : &WindowsAudioSessionMonitor::refreshed);
    (monitor.*ask)();
    EXPECT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
    return !answers.isEmpty() && answers[0][0].toBool();
}

/// Decoder, player and monitor on their threads, wired as in a session, with a device that sounds a tone.
class Playback : public testing::Test {
protected:
    Playback()
    {
        QObject::connect(decoder, &AacDecoder::signalPcmReady, player, &AacPlayer::playPcm,
                         Qt::DirectConnection);
        QObject::connect(player, &AacPlayer::signalUpdataFormat, decoder,
                         &AacDecoder::onAudioDeviceFormatRecv);
        QObject::connect(&monitor, &WindowsAudioSessionMonitor::audioEndpointInvalidated, &monitor, [this] {
            ++invalidations;
            monitor.refresh();
            QMetaObject::invokeMethod(player, &AacPlayer::reinitializeAudioOutput);
        });
        EXPECT_TRUE(watchesAfter(monitor, &WindowsAudioSessionMonitor::start));
        start(decoder, decoderThread);
        start(player, playerThread);

        // A little ahead of real time, so that a busy machine leaves no holes in the tone.
        device.setInterval(20);
        device.callOnTimeout([this] {
            for (int i = 0; i < 2; ++i)
                decode(*decoder, frames[sent++ % frames.size()]);
        });
        device.start();
    }

    ~Playback() override
    {
        for (QThread* thread : {&decoderThread, &playerThread}) { // the decoder calls the player
            thread->quit();
            thread->wait();
        }
    }

    template <typename Stage>
    static void start(Stage* stage, QThread& thread)
    {
        stage->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, stage, &Stage::initialize);
        QObject::connect(&thread, &QThread::finished, stage, &QObject::deleteLater);
        thread.start();
    }

    const QList<QByteArray> frames = aacTone(kPitch, 4);
    qsizetype sent = 0;
    QThread playerThread;
    QThread decoderThread;
    AacPlayer* player = new AacPlayer;
    AacDecoder* decoder = new AacDecoder;
    WindowsAudioSessionMonitor monitor;
    int invalidations = 0;
    QTimer device;
};

/// As a session holds its player.
struct PlayerOnItsThread {
    PlayerOnItsThread() { QMetaObject::invokeMethod(player, &AacPlayer::initialize); }
    ~PlayerOnItsThread() { player->cancelWaits(); }
    OwningThread thread{QStringLiteral("player")};
    AacPlayer* player = thread.create<AacPlayer>();
};

/// Switched on, with the flags of the packets that it sent.
struct Microphone {
    Microphone()
    {
        QObject::connect(&server, &MicServer::sigPacketReady, &server,
                         [this](auto, uint64_t, uint32_t flag) { flags.append(flag); });
        server.onMicStateChanged(true);
    }

    /// Whether it captures, and the speakers play the tone.
    bool andSpeakersRun(SinkListener& speakers) const { return speakers.hears(kPitch) && flags.size() > 20; }

    QList<uint32_t> flags;
    MicServer server;
};

/// The server's numbers for the streams of programs such as this one.
QByteArrayList streamsOfPrograms(const QString& kind)
{
    QByteArrayList numbers;
    for (const QByteArray& line : pactl("list short " + kind).split('\n')) {
        if (line.contains("protocol-native"))
            numbers.append(line.split('\t').value(0));
    }
    return numbers;
}

} // namespace

TEST_F(Playback, IsHeardAgainAfterAGap)
{
    SinkListener speakers("speakers");
    ASSERT_TRUE(waitUntil([&] { return speakers.hears(kPitch); }));
    device.stop();
    ASSERT_TRUE(waitUntil([&] { return !speakers.hears(kPitch); }));
    device.start();
    EXPECT_TRUE(waitUntil([&] { return speakers.hears(kPitch); }));
}

TEST_F(Playback, FollowsTheDefaultOutput)
{
    SinkListener speakers("speakers");
    ASSERT_TRUE(waitUntil([&] { return speakers.hears(kPitch); }));

    const QByteArray headset = pactl("load-module module-null-sink sink_name=headset rate=48000 norewinds=1");
    {
        SinkListener plugged("headset");
        pactl("set-default-sink headset");
        ASSERT_TRUE(waitUntil([&] { return plugged.hears(kPitch) && !speakers.hears(kPitch); }));
    }

    pactl("unload-module " + headset);
    SinkListener next(pactl("get-default-sink"));
    EXPECT_TRUE(waitUntil([&] { return next.hears(kPitch); }));
}

// Qt takes a few seconds to reach a restarted server, and the monitor has to find it again by itself.
TEST_F(Playback, ComesBackWithTheSoundServerAndStillFollowsTheDefaultOutput)
{
    {
        SinkListener speakers("speakers");
        ASSERT_TRUE(waitUntil([&] { return speakers.hears(kPitch); }));
    }
    SoundServerOutage outage;
    ASSERT_TRUE(waitUntil([&] { return invalidations == 1; })); // and found no server to watch
    outage.end();

    SinkListener speakers("speakers");
    ASSERT_TRUE(waitUntil([&] { return speakers.hears(kPitch); }));
    const int before = invalidations;
    SinkListener headphones("headphones");
    pactl("set-default-sink headphones");
    EXPECT_TRUE(waitUntil(
        [&] { return invalidations > before && headphones.hears(kPitch) && !speakers.hears(kPitch); }));
}

// Longer than the player and the microphone used to try, and than the monitor looked for the server at its
// slowest.
TEST_F(Playback, AndTheMicrophoneAreBackAsSoonAsTheServerAfterItWasAwayForLong)
{
    Microphone microphone;
    {
        SinkListener speakers("speakers");
        ASSERT_TRUE(waitUntil([&] { return microphone.andSpeakersRun(speakers); }));
    }
    const LogCapture log;
    {
        SoundServerOutage outage;
        const QDeadlineTimer away(10s);
        ASSERT_TRUE(waitUntil([&] { return away.hasExpired(); }, 11s));
        microphone.flags.clear();
    }
    EXPECT_TRUE(waitUntil([&] { return bothBack(log); }, kBackWithin));
    SinkListener speakers("speakers");
    EXPECT_TRUE(waitUntil([&] { return microphone.andSpeakersRun(speakers); }));
    EXPECT_EQ(microphone.flags.value(0), AacEncoderDevice::kConfigFlag)
        << "a new capture begins with its configuration";
    EXPECT_EQ(pactl("list short sink-inputs").split('\n').size(), 1) << "one output, and no other left open";
}

// Stopped for longer than the player and the microphone used to try, while both were opening, as after a
// change of output and a switch of the microphone: both are back as soon as the server goes on, and the
// monitor, which stayed connected all the while, still follows the output.
TEST_F(Playback, AndTheMicrophoneAreBackAsSoonAsAFrozenServerGoesOn)
{
    Microphone microphone;
    {
        SinkListener speakers("speakers");
        ASSERT_TRUE(waitUntil([&] { return microphone.andSpeakersRun(speakers); }));
    }

    const LogCapture log;
    SoundServerFreeze freeze;
    QMetaObject::invokeMethod(player, &AacPlayer::reinitializeAudioOutput);
    microphone.server.onMicStateChanged(false);
    microphone.server.onMicStateChanged(true);
    const QDeadlineTimer frozen(25s);
    ASSERT_TRUE(waitUntil([&] { return frozen.hasExpired(); }, 26s));
    microphone.flags.clear();
    freeze.thaw();

    EXPECT_TRUE(waitUntil([&] { return bothBack(log); }, kBackWithin));
    SinkListener speakers("speakers");
    EXPECT_TRUE(waitUntil([&] { return microphone.andSpeakersRun(speakers); }));
    EXPECT_EQ(microphone.flags.value(0), AacEncoderDevice::kConfigFlag)
        << "a new capture begins with its configuration";
    EXPECT_TRUE(log.contains("Cannot initialize audio output: the sound server did not answer in time"));
    EXPECT_TRUE(log.contains("Open audio input fail the sound server did not answer in time"));
    EXPECT_FALSE(log.contains("no default audio device"));

    SinkListener headphones("headphones");
    pactl("set-default-sink headphones");
    EXPECT_TRUE(waitUntil([&] { return headphones.hears(kPitch) && !speakers.hears(kPitch); }));
}

// The server ends a stream when it is told to, while it and its outputs stay: the second time too.
TEST_F(Playback, IsHeardAgainAfterTheServerEndedItsStream)
{
    SinkListener speakers("speakers");
    for (int end = 1; end <= 2; ++end) {
        SCOPED_TRACE(end);
        ASSERT_TRUE(waitUntil([&] { return speakers.hears(kPitch); }));
        const QByteArray streams = pactl("list short sink-inputs");
        ASSERT_EQ(streams.count('\n'), 0) << streams.constData();
        tellSoundServer("kill-sink-input " + streams.split('\t').value(0));
        ASSERT_TRUE(waitUntil([&] { return !speakers.hears(kPitch); }));
        EXPECT_TRUE(waitUntil([&] { return speakers.hears(kPitch); }));
    }
    EXPECT_EQ(invalidations, 0);
}

// A session can end just after the computer's default output changed.
TEST_F(Playback, EndsWithAMoveToAnotherOutputStillQueued)
{
    SinkListener speakers("speakers");
    ASSERT_TRUE(waitUntil([&] { return speakers.hears(kPitch); }));
    std::atomic<int> opened = 0;
    QObject::connect(
        player, &AacPlayer::signalUpdataFormat, player, [&] { ++opened; }, Qt::DirectConnection);
    QMetaObject::invokeMethod(player, [this] {
        QMetaObject::invokeMethod(player, &AacPlayer::reinitializeAudioOutput, Qt::QueuedConnection);
        playerThread.quit(); // the loop ends before it gets to the call just queued
    });
    ASSERT_TRUE(playerThread.wait(QDeadlineTimer(10s)));
    EXPECT_EQ(opened, 0) << "a player that is going opens no output";
    EXPECT_EQ(pactl("list short sink-inputs"), "");
}

TEST(AudioMonitor, ReportsOnceUntilRefreshedAndOnlyForTheOutput)
{
    WindowsAudioSessionMonitor monitor;
    QSignalSpy changes(&monitor, &WindowsAudioSessionMonitor::audioEndpointInvalidated);
    const auto staysAt = [&](int count) { return !waitUntil([&] { return changes.size() > count; }, 300ms); };
    ASSERT_TRUE(watchesAfter(monitor, &WindowsAudioSessionMonitor::start));

    pactl("set-default-source room.monitor");
    pactl("set-sink-volume speakers 50%");
    EXPECT_TRUE(staysAt(0));

    pactl("set-default-sink headphones");
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 1; }));
    pactl("set-default-sink room");
    EXPECT_TRUE(staysAt(1));

    ASSERT_TRUE(watchesAfter(monitor, &WindowsAudioSessionMonitor::refresh));
    pactl("set-default-sink speakers");
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));

    monitor.stop();
    pactl("set-default-sink headphones");
    EXPECT_TRUE(staysAt(2));
}

// The server goes while the monitor waits for it and has been told to stop: it looks for no server after
// that.
TEST(AudioMonitor, StoppedWhileItWaitsHoldsNothingAtTheNextServer)
{
    WindowsAudioSessionMonitor monitor;
    ASSERT_TRUE(watchesAfter(monitor, &WindowsAudioSessionMonitor::start));
    const auto connected = [] { return pactl("list clients").contains("application.name = \"Tarnix\""); };
    ASSERT_TRUE(connected());
    {
        SoundServerFreeze freeze;
        monitor.refresh(); // its thread waits for the frozen server
        monitor.stop();
        SoundServerOutage outage(SoundServerOutage::Way::Killed);
        outage.end();
    }
    EXPECT_FALSE(waitUntil(connected, 3s)) << "past the longest interval between two looks";
}

TEST(AudioMonitor, ReportsTheFirstOutputOfAComputerThatHadNone)
{
    pactl("unload-module module-null-sink");
    WindowsAudioSessionMonitor monitor;
    QSignalSpy changes(&monitor, &WindowsAudioSessionMonitor::audioEndpointInvalidated);
    EXPECT_FALSE(watchesAfter(monitor, &WindowsAudioSessionMonitor::start));

    pactl("load-module module-null-sink");
    ASSERT_TRUE(waitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_TRUE(watchesAfter(monitor, &WindowsAudioSessionMonitor::refresh));
}

// A server that takes connections and never answers, as one that hangs: the windows go on all the while,
// and the monitor follows the output once the server answers again.
TEST(AudioMonitor, NeverHoldsItsThreadForAServerThatDoesNotAnswer)
{
    WindowsAudioSessionMonitor monitor;
    QSignalSpy changes(&monitor, &WindowsAudioSessionMonitor::audioEndpointInvalidated);
    std::optional<SilentSoundServer> silent(std::in_place);
    const LoopPauses pauses;
    EXPECT_FALSE(watchesAfter(monitor, &WindowsAudioSessionMonitor::start));
    const QDeadlineTimer searching(6s); // past the first look for a server that answers
    ASSERT_TRUE(waitUntil([&] { return searching.hasExpired(); }, 7s));
    EXPECT_LT(pauses.longest(), 1s) << pauses.longest().count() << " ms";

    silent.reset();
    int changed = 0; // until the monitor, which is not told when it found the server, hears a change
    EXPECT_TRUE(waitUntil([&] {
        pactl(QString("set-default-sink ") + (++changed % 2 ? "headphones" : "speakers"));
        return !changes.isEmpty();
    }));
    EXPECT_TRUE(watchesAfter(monitor, &WindowsAudioSessionMonitor::refresh));
}

// A server that ends each stream as soon as it is there, as one that refuses this program, is asked at
// growing intervals up to a longest one, and then at that one for as long as it does so.
TEST(SoundEnds, AStreamThatTheServerEndsAtOnceIsOpenedAtGrowingIntervals)
{
    const struct {
        const char* kind;
        const char* end;
        std::function<std::shared_ptr<void>()> start;
    } streams[] = {
        {"sink-inputs", "kill-sink-input", [] { return std::make_shared<PlayerOnItsThread>(); }},
        {"source-outputs", "kill-source-output",
         [] {
             auto microphone = std::make_shared<MicServer>();
             microphone->onMicStateChanged(true);
             return microphone;
         }},
    };
    for (const auto& [kind, end, start] : streams) {
        SCOPED_TRACE(kind);
        const std::shared_ptr<void> running = start();
        QSet<QByteArray> ended;
        const QDeadlineTimer over(8s);
        const auto endEachNewOne = [&] {
            for (const QByteArray& number : streamsOfPrograms(kind)) {
                if (!ended.contains(number))
                    tellSoundServer(end + (' ' + number));
                ended.insert(number);
            }
            return over.hasExpired();
        };
        ASSERT_TRUE(waitUntil(endEachNewOne, 9s));
        // Opened at 0, 0.25 and 0.75 s, then each second from 1.75 s on; without an interval, dozens.
        EXPECT_GE(ended.size(), 6);
        EXPECT_LE(ended.size(), 11);
    }
}

// Whatever waits for a server that does not answer ends at once with its owner: the windows at their end,
// the session at its own.
TEST(SoundEnds, AreNotHeldUpByAServerThatDoesNotAnswer)
{
    const struct {
        const char* part;
        std::function<std::shared_ptr<void>()> start;
    } parts[] = {
        {"the audio monitor",
         [] {
             auto monitor = std::make_shared<WindowsAudioSessionMonitor>();
             monitor->start();
             return monitor;
         }},
        {"the player", [] { return std::make_shared<PlayerOnItsThread>(); }},
        {"the microphone", [] { return std::make_shared<MicServer>(); }},
    };
    const SilentSoundServer silent;
    for (const auto& [part, start] : parts) {
        std::shared_ptr<void> running = start();
        const QDeadlineTimer connecting(300ms);
        ASSERT_TRUE(waitUntil([&] { return connecting.hasExpired(); }));
        QElapsedTimer ending;
        ending.start();
        running.reset();
        EXPECT_LT(ending.elapsed(), 1000) << part;
    }
}

// A stick can send sound faster than it plays, and the player's thread can wait seconds for a server that
// does not answer: what waits for it meanwhile is no more than its queue holds.
TEST(SoundOnItsWay, IsNoMoreThanTheQueueHoldsWhileThePlayerWaitsForTheServer)
{
    constexpr qsizetype kChunkBytes = 8192;
    std::atomic<qsizetype> held = 0;
    const SilentSoundServer silent;
    const PlayerOnItsThread playing;
    ASSERT_TRUE(waitUntil([&] { return silent.wasReached(); }));

    for (int i = 0; i < 16 * AudioIODevice::kCapacityBytes / kChunkBytes; ++i) {
        held += kChunkBytes;
        playing.player->playPcm(
            QSharedPointer<QByteArray>(new QByteArray(kChunkBytes, 'x'), [&](QByteArray* pcm) {
                held -= kChunkBytes;
                delete pcm;
            }));
    }
    EXPECT_LE(held, AudioIODevice::kCapacityBytes) << held / 1024 << " KiB";
}

// With a server that answers slowly the player's thread takes seconds to open its output: what came meanwhile
// is late, and the output begins with what comes after it, not a second and a half behind.
TEST(SoundOnItsWay, ThatCameWhileTheOutputOpenedIsNotPlayedLate)
{
    const SlowSoundServer slow(600ms);
    const PlayerOnItsThread playing;
    std::atomic_bool opened = false;
    QObject::connect(
        playing.player, &AacPlayer::signalUpdataFormat, playing.player, [&] { opened = true; },
        Qt::DirectConnection);
    const auto play = [&](double seconds) {
        const QByteArray mono = tone(kPitch, seconds);
        const auto pcm = QSharedPointer<QByteArray>::create();
        for (qsizetype at = 0; at < mono.size(); at += sizeof(float))
            *pcm += mono.mid(at, sizeof(float)).repeated(2);
        playing.player->playPcm(pcm);
    };
    const QDeadlineTimer opening(1s); // well into it, as each step takes 1.2 s
    ASSERT_TRUE(waitUntil([&] { return opening.hasExpired(); }));
    ASSERT_FALSE(opened);
    play(1.4);
    ASSERT_TRUE(waitUntil([&] { return opened.load(); }));

    SinkListener speakers("speakers");
    EXPECT_FALSE(waitUntil([&] { return speakers.hears(kPitch); }, 4s));
    QTimer stick;
    stick.callOnTimeout([&] { play(0.05); });
    stick.start(40);
    EXPECT_TRUE(waitUntil([&] { return speakers.hears(kPitch); }));
}

// Each step of a connection takes a round trip of 1.2 s, and opening takes four or more: the output and the
// capture open all the same.
TEST(SlowSoundServer, HasTheOutputAndTheMicrophoneOpenInTheEnd)
{
    const SlowSoundServer slow(600ms);
    const LogCapture log;
    Microphone microphone;
    const PlayerOnItsThread playing;
    std::atomic_bool opened = false;
    QObject::connect(
        playing.player, &AacPlayer::signalUpdataFormat, playing.player, [&] { opened = true; },
        Qt::DirectConnection);

    EXPECT_TRUE(waitUntil([&] { return opened && microphone.flags.size() > 20; })) << qPrintable(log.text());
    EXPECT_EQ(microphone.flags.value(0), AacEncoderDevice::kConfigFlag);
    EXPECT_FALSE(log.contains("did not answer in time"));
}

// However the player, the monitor and the microphone find no sound, the log says which way it was, and
// nothing plays.
TEST(NoSound, TheLogSaysWhetherTheServerIsAwayDoesNotAnswerOrHasNoDevice)
{
    const struct {
        const char* server;
        std::function<std::shared_ptr<void>()> arrange;
        const char* says;
    } cases[] = {
        {"away",
         [] {
             const QByteArray previous = qgetenv("PULSE_SERVER");
             qputenv("PULSE_SERVER", "unix:/nonexistent");
             return std::shared_ptr<void>(nullptr, [previous](void*) { qputenv("PULSE_SERVER", previous); });
         },
         "no sound server: "},
        {"silent", [] { return std::make_shared<SilentSoundServer>(); },
         "the sound server did not answer in time"},
        {"without devices",
         [] {
             pactl("unload-module module-null-sink");
             return nullptr;
         },
         "no default audio device"},
    };
    for (const auto& [server, arrange, says] : cases) {
        SCOPED_TRACE(server);
        const std::shared_ptr<void> arranged = arrange();
        const LogCapture log;
        WindowsAudioSessionMonitor monitor;
        monitor.start();
        MicServer microphone;
        microphone.onMicStateChanged(true);
        AacPlayer player;
        QSignalSpy formats(&player, &AacPlayer::signalUpdataFormat);
        player.initialize();
        player.playPcm(chunk(8, 0));

        EXPECT_TRUE(waitUntil([&] { return log.count(says) >= 3; })) << qPrintable(log.text());
        EXPECT_TRUE(log.contains(QString("Cannot initialize audio output: ") + says));
        EXPECT_TRUE(formats.isEmpty());
        for (const char* other :
             {"no sound server: ", "the sound server did not answer in time", "no default audio device"}) {
            if (std::string_view(other) != says) {
                EXPECT_FALSE(log.contains(other)) << other;
            }
        }
    }
}

TEST(AacDecoding, ConvertsToThePlayersFormatAndSurvivesBadInput)
{
    const QList<QByteArray> frames = aacTone(kPitch, 1);
    AacDecoder decoder;
    QByteArray pcm;
    QObject::connect(&decoder, &AacDecoder::signalPcmReady, &decoder, [&](auto samples) { pcm += *samples; });
    decoder.initialize();

    decode(decoder, frames[0]);
    decoder.onAudioDeviceFormatRecv(1, AV_SAMPLE_FMT_NONE, 22050);
    decode(decoder, frames[0]);
    decoder.onAudioDeviceFormatRecv(1, AV_SAMPLE_FMT_FLT, 22050);
    const auto message = QSharedPointer<bytes>::create(toBytes(frames[0]));
    for (const auto& [offset, length] :
         {std::pair(-1, 10), {10, -5}, {INT_MAX, INT_MAX}, {1, int(message->size())}})
        decoder.onAudioAacFrameRecv(message, offset, length, 0);
    decode(decoder, "not a frame");
    EXPECT_TRUE(pcm.isEmpty());

    for (const QByteArray& frame : frames.first(40))
        decode(decoder, frame);
    EXPECT_NEAR(pcm.size() / sizeof(float), 40 * 1024 * 22050 / 48000, 100);
    EXPECT_GT(toneLevel(pcm, kPitch, 22050), 0.3);
}

TEST(AacDecoding, SaysWhyItCannotStartAndCanBeStartedAgain)
{
    const LogCapture log;
    AacDecoder decoder;
    QSignalSpy ready(&decoder, &AacDecoder::singalInitFinish);
    QSignalSpy failures(&decoder, &AacDecoder::initializationFailed);
    av_max_alloc(1);
    decoder.initialize();
    av_max_alloc(INT_MAX);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0][0].toString(), "start audio decoder failed: Cannot allocate memory");
    EXPECT_TRUE(log.contains("Cannot start the AAC decoder: Cannot allocate memory"));
    EXPECT_TRUE(ready.isEmpty());

    decoder.initialize();
    EXPECT_EQ(ready.size(), 1);
}

TEST(AudioQueue, DropsTheOldestChunksWhole)
{
    AudioIODevice queue;
    queue.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    queue.appendPcm(chunk(AudioIODevice::kCapacityBytes + 1, 'x'));
    queue.appendPcm(nullptr);
    EXPECT_EQ(queue.bytesAvailable(), 0);

    queue.appendPcm(chunk(AudioIODevice::kCapacityBytes - 4, 'a'));
    queue.appendPcm(chunk(2, 'b'));
    queue.appendPcm(chunk(2, 'c'));
    EXPECT_EQ(queue.read(1), "a");
    queue.appendPcm(chunk(3, 'd'));
    EXPECT_EQ(queue.read(5), "bbccd");
    EXPECT_EQ(queue.bytesAvailable(), 2);
}

TEST(QuietLog, LogsTheFirstAndThenOnceAPeriodWithTheCountMeanwhile)
{
    using namespace std::chrono_literals;
    QuietLog log(10s);
    const QuietLog::Clock::time_point start;
    EXPECT_EQ(log.count(start), 1u);
    EXPECT_EQ(log.count(start + 1s), std::nullopt);
    EXPECT_EQ(log.count(start + 9s), std::nullopt);
    EXPECT_EQ(log.count(start + 10s), 3u);
    EXPECT_EQ(log.count(start + 19s), std::nullopt);
    EXPECT_EQ(log.count(start + 1h), 2u);
}
