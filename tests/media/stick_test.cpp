/*
 * Runs the media handlers against a simulated stick. Pictures and sound come through the channel
 * and the read handlers into decoders, while touches and microphone packets go the other way. The
 * outcome is read from rendered pixels, from decoded samples or from what the stick reports
 * through control(). Signals are connected before a transfer is switched on, because whatever is
 * emitted without a receiver is lost.
 */
#include "core/byte_writer.h"
#include "core/owning_thread.h"
#include "device/link/control_handlers.h"
#include "device/link/send_handlers.h"
#include "device/link/stream_handlers.h"
#include "media/aac_decoder.h"
#include "media/mic_server.h"
#include "media/video_decoder.h"
#include "media/video_render_player_widget.h"
#include "support/media/test_sound.h"
#include "support/media/test_video.h"
#include "support/stick/open_channel.h"
#include "support/support.h"

#include <QScopeGuard>
#include <QSemaphore>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPitch = 1000;
const QColor kTouchMark(0xffb347);

class StickMedia : public testing::Test {
protected:
    // With the tick at 0 the stick paints only the first picture and those that touches cause, so
    // pictures can be counted.
    SimulatedStick stick{{{"mode", "os"}, {"screenTickMs", 0}}};
    OpenChannel channel{stick};
};

/// The sound stream of a stick that sends only what it is told to, into a decoder on its own thread, as
/// a session has them.
class StickSound : public testing::Test {
protected:
    StickSound()
    {
        // Blocking, so that the decoder is initialized and has its format, both on its own thread,
        // before any frame can reach it.
        QMetaObject::invokeMethod(decoder, &AacDecoder::initialize, Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(
            decoder, [this] { decoder->onAudioDeviceFormatRecv(1, AV_SAMPLE_FMT_FLT, 44100); },
            Qt::BlockingQueuedConnection);
        decoder->connectInput(&audio, &ReadAudioCmdHandler::signalAudioFrameReady);
        // Direct, so the samples are appended on the thread that emits them and not on the test's.
        // Hence the lock here and wherever a test reads pcm.
        QObject::connect(
            decoder, &AacDecoder::signalPcmReady, decoder,
            [this](auto samples) {
                const QMutexLocker lock(&pcmMutex);
                pcm += *samples;
            },
            Qt::DirectConnection);
    }

    /// Lets the decoder take every frame that waits for it.
    void drain()
    {
        // Each pass returns once the decoder's thread has run what was posted before it. There is
        // one pass more than the queue can hold, enough even if a turn of the event loop takes a
        // single frame. Called while decoderHeld still blocks that thread, this would never
        // return.
        for (qsizetype pass = 0; pass <= AacInputQueue::kMaxQueuedFrames; ++pass)
            QMetaObject::invokeMethod(
                decoder, [] {}, Qt::BlockingQueuedConnection);
    }

    SimulatedStick stick{{{"bare", true}, {"mode", "os"}}};
    OpenChannel channel{stick};
    ReadAudioCmdHandler audio{channel.usbIo, channel.router, nullptr};
    // Blocks the decoder's thread when acquired there. Declared before decoderThread, and so
    // destroyed after it.
    QSemaphore decoderHeld;
    OwningThread decoderThread{u"tarnix-audio-decoder"_s};
    AacDecoder* const decoder = decoderThread.create<AacDecoder>();
    QMutex pcmMutex;
    QByteArray pcm; ///< Guarded by pcmMutex.
};

/// One answer of the sound stream, with a time stamp before each frame.
QByteArray soundAnswer(const QList<QByteArray>& frames)
{
    ByteWriter answer;
    // A frame takes 8 bytes of time stamp, 4 of length and then its data: one of a single byte
    // makes 13, and 1200 of them make 15600.
    for (const QByteArray& frame : frames)
        answer.u64(0).u32(uint32_t(frame.size())).append(asBytes(frame));
    return toByteArray(answer.take());
}

} // namespace

/// The stick's screen shown in a player, with touches sent to it.
struct ScreenWithTouch {
    explicit ScreenWithTouch(OpenChannel& channel)
        : start(channel.usbIo, channel.router)
        , screen(channel.usbIo, channel.router)
        , touch(channel.usbIo, channel.router)
    {
        // Connected before the screen is started, so that the first picture finds the decoder.
        player.decoder()->connectInput(&screen, &ReadScreenCmdHandler::signalScreenFreamReady);
        start.startScreen([](bool, const QString&) {});
        screen.setOsTransferStart(true);
        touch.setOsTransferStart(true);
    }

    // Declared first, and so destroyed last, after the handler that feeds its decoder.
    VideoRenderPlayerWidget player;
    StartScreenCmdHandler start;
    ReadScreenCmdHandler screen;
    TouchEventCmdHandler touch;
};

TEST_F(StickMedia, ATouchShowsOnAnOtherwiseStillScreen)
{
    ScreenWithTouch shown(channel);
    VideoRenderPlayerWidget& player = shown.player;
    TouchEventCmdHandler& touch = shown.touch;
    // The first picture must be there before any touch, or the count below would not be certain.
    ASSERT_TRUE(waitUntil([&] { return player.hasRenderedFirstFrame(); }));

    for (const QPoint point : {QPoint(270, 380), QPoint(810, 1330)}) {
        // Touches are sent as fractions of the screen: (270, 380) becomes (0.25, 0.25) and (810,
        // 1330) becomes (0.75, 0.875). The mark is then looked for at the same point in pixels.
        touch.onMouseEvent({float(point.x()) / 1080, float(point.y()) / 1520, true, false});
        EXPECT_TRUE(waitUntil(
            [&] { return looksLike(player.renderFrameImage(kPictureSize).pixelColor(point), kTouchMark); }));
    }
    // The first picture and one for each of the two touches.
    EXPECT_EQ(stick.control("screen")["pictures"].toInt(), 3);
    EXPECT_TRUE(stick.events("error").isEmpty());
}

TEST_F(StickMedia, TickingPicturesKeepWhatTheScreenShows)
{
    ScreenWithTouch screen(channel);
    VideoRenderPlayerWidget& player = screen.player;
    TouchEventCmdHandler& touch = screen.touch;
    const QPoint point(540, 1100);
    touch.onMouseEvent({float(point.x()) / 1080, float(point.y()) / 1520, true, false});
    ASSERT_TRUE(waitUntil(
        [&] { return looksLike(player.renderFrameImage(kPictureSize).pixelColor(point), kTouchMark); }));

    // Most of these show nothing new, and come from what the stick painted for the touch.
    stick.set("screenTickMs", 16);
    // Counted from here, 30 more pictures at 16 ms each take about half a second.
    const int pictures = stick.control("screen")["pictures"].toInt();
    ASSERT_TRUE(waitUntil([&] { return stick.control("screen")["pictures"].toInt() >= pictures + 30; }));
    const QImage shown = player.renderFrameImage(kPictureSize);
    EXPECT_TRUE(looksLike(shown.pixelColor(point), kTouchMark));
    // A corner far from the touch, which must keep the background just as the touched point keeps
    // its mark.
    EXPECT_TRUE(looksLike(shown.pixelColor(4, 4), QColor(0x1b2a5c)));
    EXPECT_TRUE(stick.events("error").isEmpty());
}

TEST_F(StickMedia, ItsToneIsDecoded)
{
    ReadAudioCmdHandler audio(channel.usbIo, channel.router, nullptr);
    // This decoder lives on the test's thread, where its samples are also delivered, so pcm needs
    // no lock.
    AacDecoder decoder;
    QByteArray pcm;
    QObject::connect(&audio, &ReadAudioCmdHandler::signalAudioFrameReady, &decoder,
                     &AacDecoder::onAudioAacFrameRecv);
    QObject::connect(&decoder, &AacDecoder::signalPcmReady, &decoder, [&](auto samples) { pcm += *samples; });
    decoder.initialize();
    decoder.onAudioDeviceFormatRecv(1, AV_SAMPLE_FMT_FLT, 44100);

    audio.setOsTransferStart(true);
    stick.set("tone", kPitch);
    EXPECT_TRUE(waitUntil([&] { return toneLevel(pcm, kPitch) > 0.4; }));
}

TEST_F(StickSound, ComesInOrderThroughTheDecodersQueue)
{
    const QList<QByteArray> frames = aacTone(kPitch, 1);
    // The reference: the same frames given straight to a second decoder, with neither stick nor
    // queue between.
    AacDecoder direct;
    QByteArray expected;
    QObject::connect(&direct, &AacDecoder::signalPcmReady, &direct,
                     [&](auto samples) { expected += *samples; });
    direct.initialize();
    direct.onAudioDeviceFormatRecv(1, AV_SAMPLE_FMT_FLT, 44100);
    for (const QByteArray& frame : frames)
        direct.onAudioAacFrameRecv(QSharedPointer<bytes>::create(toBytes(frame)), 0, int(frame.size()), 0);
    // Without a real tone here, two empty or silent results would count as equal.
    ASSERT_GT(toneLevel(expected, kPitch), 0.3);

    // In answers of a few frames, as a stick sends what has come since it was last asked.
    for (qsizetype first = 0; first < frames.size(); first += 3)
        stick.push(6, soundAnswer(frames.mid(first, 3)));
    audio.setOsTransferStart(true);
    // The lock is let go between tries, so that the decoder can go on appending. Surplus samples
    // end the wait too, and then fail the exact comparison.
    ASSERT_TRUE(waitUntil([&] {
        const QMutexLocker lock(&pcmMutex);
        return pcm.size() >= expected.size();
    }));
    const QMutexLocker lock(&pcmMutex);
    EXPECT_EQ(pcm.size(), expected.size());
    EXPECT_TRUE(pcm == expected);
}

TEST_F(StickSound, AFloodOfTinyFramesWaitsForABusyDecoderOnlyUpToTheBound)
{
    const LogCapture log;
    // Every answer that has come, for as long as anything holds it.
    QList<QWeakPointer<bytes>> answers;
    qsizetype frames = 0;
    QObject::connect(
        &audio, &ReadAudioCmdHandler::signalAudioFrameReady, &audio,
        [&](const QSharedPointer<bytes>& message) {
            ++frames;
            // Frames of one answer share its buffer and come one after another, so comparing with
            // the last entry lists each answer once. The weak pointers don't keep the answers
            // alive themselves.
            if (answers.isEmpty() || answers.last() != message)
                answers.append(message);
        },
        Qt::DirectConnection);
    // Queued to the decoder's thread, which then stays in acquire() and takes no frames.
    QMetaObject::invokeMethod(decoder, [this] { decoderHeld.acquire(); });
    // A failed assertion leaves the test early, and the decoder's thread must not stay blocked
    // then.
    auto release = qScopeGuard([this] { decoderHeld.release(); });

    // Garbage of one byte a frame, as many as an answer of the stream holds.
    constexpr int kAnswers = 100;
    constexpr int kFramesEach = 1200;
    const QByteArray garbage = soundAnswer(QList<QByteArray>(kFramesEach, QByteArray(1, 0)));
    for (int answer = 0; answer < kAnswers; ++answer)
        stick.push(6, garbage);
    audio.setOsTransferStart(true);
    // All 120000 frames must be announced while the decoder is held, so reading may not wait for
    // it.
    ASSERT_TRUE(waitUntil([&] { return frames == kAnswers * kFramesEach; }));

    // What waits is a queue of frames, each of which keeps its answer.
    const qsizetype held
        = std::ranges::count_if(answers, [](const auto& answer) { return !answer.isNull(); });
    // The division rounds up: a bound of 1500 frames would allow 2699 / 1200 = 2 answers.
    EXPECT_LE(held, (AacInputQueue::kMaxQueuedFrames + kFramesEach - 1) / kFramesEach);

    // Released by hand from here on, since drain() needs the thread running; the guard would
    // release a second time.
    release.dismiss();
    decoderHeld.release();
    drain();
    // Looked at only after drain(), as the decoder meets the garbage once it is let go. Each
    // message comes once, not once per frame.
    EXPECT_EQ(log.count("Error sending packet"), 1);
    EXPECT_EQ(log.count("AAC frames: the decoder is behind"), 1);
}

TEST_F(StickMedia, ItHearsTheRoomWhileItAsksForTheMicrophone)
{
    const RoomTone room(kPitch);
    MicServer server;
    MICUsbCmdHandler microphone(channel.usbIo, channel.router);
    UsbCmdFlagDataReceiver poller(channel.usbIo, channel.router);
    // The poller learns that the stick wants the microphone, the server captures and encodes
    // packets, and the handler sends them to the stick.
    QObject::connect(&poller, &UsbCmdFlagDataReceiver::micStateChanged, &server,
                     &MicServer::onMicStateChanged);
    QObject::connect(&server, &MicServer::sigPacketReady, &microphone,
                     &MICUsbCmdHandler::onRecvMicDataPacket);
    microphone.setOsTransferStart(true);
    poller.startReading();

    stick.set("microphone", true);
    // The stick measures what reaches it: loud enough, and with a frequency above 950 and below
    // 1050.
    EXPECT_TRUE(waitUntil([&] {
        const QJsonObject heard = stick.control("microphone");
        return heard["level"].toDouble() > 0.2 && qAbs(heard["frequency"].toDouble() - kPitch) < 50;
    }));
    EXPECT_EQ(stick.control("microphone")["captures"].toInt(), 1);
    EXPECT_TRUE(stick.events("error").isEmpty());

    stick.set("microphone", false);
    // Source outputs are the sound server's recording streams. Once no client's stream is listed,
    // the capture has really ended.
    EXPECT_TRUE(waitUntil([] {
        return !run("pactl", {"list", "short", "source-outputs"}).output.contains("protocol-native");
    }));
}
