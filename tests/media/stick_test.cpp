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

namespace {

constexpr int kPitch = 1000;
const QColor kTouchMark(0xffb347);

class StickMedia : public testing::Test {
protected:
    SimulatedStick stick{{{"mode", "os"}, {"screenTickMs", 0}}};
    OpenChannel channel{stick};
};

} // namespace

TEST_F(StickMedia, ATouchShowsOnAnOtherwiseStillScreen)
{
    VideoRenderPlayerWidget player;
    StartScreenCmdHandler start(channel.usbIo, channel.router);
    ReadScreenCmdHandler screen(channel.usbIo, channel.router);
    TouchEventCmdHandler touch(channel.usbIo, channel.router);
    player.decoder()->connectInput(&screen, &ReadScreenCmdHandler::signalScreenFreamReady);
    start.startScreen([](bool, const QString&) {});
    screen.setOsTransferStart(true);
    touch.setOsTransferStart(true);
    ASSERT_TRUE(waitUntil([&] { return player.hasRenderedFirstFrame(); }));

    for (const QPoint point : {QPoint(270, 380), QPoint(810, 1330)}) {
        touch.onMouseEvent({float(point.x()) / 1080, float(point.y()) / 1520, true, false});
        EXPECT_TRUE(waitUntil(
            [&] { return looksLike(player.renderFrameImage(kPictureSize).pixelColor(point), kTouchMark); }));
    }
    EXPECT_EQ(stick.control("screen")["pictures"].toInt(), 3);
    EXPECT_TRUE(stick.events("error").isEmpty());
}

TEST_F(StickMedia, ItsToneIsDecoded)
{
    ReadAudioCmdHandler audio(channel.usbIo, channel.router, nullptr);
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

TEST_F(StickMedia, ItHearsTheRoomWhileItAsksForTheMicrophone)
{
    const RoomTone room(kPitch);
    MicServer server;
    MICUsbCmdHandler microphone(channel.usbIo, channel.router);
    UsbCmdFlagDataReceiver poller(channel.usbIo, channel.router);
    QObject::connect(&poller, &UsbCmdFlagDataReceiver::micStateChanged, &server,
                     &MicServer::onMicStateChanged);
    QObject::connect(&server, &MicServer::sigPacketReady, &microphone,
                     &MICUsbCmdHandler::onRecvMicDataPacket);
    microphone.setOsTransferStart(true);
    poller.startReading();

    stick.set("microphone", true);
    EXPECT_TRUE(waitUntil([&] {
        const QJsonObject heard = stick.control("microphone");
        return heard["level"].toDouble() > 0.2 && qAbs(heard["frequency"].toDouble() - kPitch) < 50;
    }));
    EXPECT_EQ(stick.control("microphone")["captures"].toInt(), 1);
    EXPECT_TRUE(stick.events("error").isEmpty());

    stick.set("microphone", false);
    EXPECT_TRUE(waitUntil([] {
        return !run("pactl", {"list", "short", "source-outputs"}).output.contains("protocol-native");
    }));
}
