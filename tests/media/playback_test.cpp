#include "core/owning_thread.h"
#include "media/aac_decoder.h"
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

namespace {

constexpr int kPitch = 1000;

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
        QObject::connect(decoder, &AacDecoder::signalPcmReady, player, &AacPlayer::playPcm);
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
        for (QThread* thread : {&playerThread, &decoderThread}) {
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

// Longer than the sound library of the toolkit looks for a lost server, and than the player's own retries.
TEST_F(Playback, ComesBackAfterTheSoundServerWasAwayForLong)
{
    {
        SinkListener speakers("speakers");
        ASSERT_TRUE(waitUntil([&] { return speakers.hears(kPitch); }));
    }
    const LogCapture log;
    SoundServerOutage outage;
    ASSERT_TRUE(waitUntil([&] { return log.contains("it stays closed until the output changes"); }));
    outage.end();

    SinkListener speakers("speakers");
    EXPECT_TRUE(waitUntil([&] { return speakers.hears(kPitch); }));
    EXPECT_EQ(pactl("list short sink-inputs").split('\n').size(), 1) << "one output, and no other left open";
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
// and the monitor reports the server once it answers again.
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
    ASSERT_TRUE(waitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_TRUE(watchesAfter(monitor, &WindowsAudioSessionMonitor::refresh));
}

// A server that ends each stream as soon as it is there, as one that refuses this program, is asked less and
// less often.
TEST(SoundEnds, AStreamThatTheServerEndsAtOnceIsOpenedLessAndLessOften)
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
        const QDeadlineTimer over(6s);
        const auto endEachNewOne = [&] {
            for (const QByteArray& number : streamsOfPrograms(kind)) {
                if (!ended.contains(number))
                    tellSoundServer(end + (' ' + number));
                ended.insert(number);
            }
            return over.hasExpired();
        };
        ASSERT_TRUE(waitUntil(endEachNewOne, 7s));
        // 0.5, 1, 2 and 4 s apart, or for a capture from 0.25 s on; without a longer wait each time, 12 and
        // more.
        EXPECT_GE(ended.size(), 3);
        EXPECT_LE(ended.size(), 6);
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

TEST(NoSoundServer, LeavesPlayerAndMonitorQuiet)
{
    qputenv("PULSE_SERVER", "unix:/nonexistent");
    const LogCapture log;
    WindowsAudioSessionMonitor monitor;
    EXPECT_FALSE(watchesAfter(monitor, &WindowsAudioSessionMonitor::start));

    AacPlayer player;
    QSignalSpy formats(&player, &AacPlayer::signalUpdataFormat);
    player.initialize();
    player.playPcm(chunk(8, 0));
    EXPECT_TRUE(formats.isEmpty());
    EXPECT_TRUE(log.contains("no default audio device"));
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
