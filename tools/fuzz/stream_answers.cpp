// Each step is one answer of a device on its screen, rotation or sound stream, framed as the device frames
// it, or something the host does meanwhile. The answers go through the stream handlers of a session into
// the real decoders, each on a thread of its own as in a session: the screen's through the decoder's queue
// into H.264 and the frame converter, the sound's into AAC, the resampler and the buffer that the player
// reads.

#include "core/byte_writer.h"
#include "core/owning_thread.h"
#include "device/link/response_assembler.h"
#include "device/link/stream_handlers.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/session_census.h"
#include "fuzz/thread_census.h"
#include "media/aac_decoder.h"
#include "media/audio_io_device.h"
#include "media/frame_converter.h"
#include "media/video_decoder.h"
#include "stick/protocols/media/codec.h"

#include <QImage>

#include <array>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

using enum CmdRespType;

/// Room for any answer: no input is larger than 4 KiB.
constexpr size_t kStreamCapacity = 8192;
/// Enough to fill the decoder's queue and go past it.
constexpr size_t kMaxSteps = 40;

enum class Act : uint8_t { Screen, Rotation, Sound, Decode, NewStream, OutputFormat, Mute, Count };

/// What the player can ask for: the formats that sound servers offer.
struct OutputFormat {
    int channels;
    AVSampleFormat sampleFormat;
    int rate;
};
constexpr std::array kOutputFormats{
    OutputFormat{2, AV_SAMPLE_FMT_S16, 48000}, OutputFormat{2, AV_SAMPLE_FMT_FLT, 44100},
    OutputFormat{1, AV_SAMPLE_FMT_S16, 16000}, OutputFormat{6, AV_SAMPLE_FMT_FLT, 48000},
    OutputFormat{2, AV_SAMPLE_FMT_S32, 96000}, OutputFormat{1, AV_SAMPLE_FMT_U8, 8000},
};

/// Lets a handler be given a response without a stick to send the request to.
struct StreamDelivery : StreamCmdHandler {
    using StreamCmdHandler::deliver;
};

/// Runs on the decoder's thread, as the player widget's receiver of frames does.
class FrameSink {
public:
    void take(AVFrame* decoded)
    {
        FramePtr frame(decoded);
        check(frame && frame->width > 0 && frame->height > 0, "a decoded frame has a picture");
        const QRect changed = changedArea(m_previous.get(), frame.get());
        check(QRect(0, 0, frame->width, frame->height).contains(changed) || changed.isEmpty(),
              "what changed lies inside the picture");
        if (m_converter.convertFrameToImage(frame.get()))
            check(m_converter.image().size() == QSize(frame->width, frame->height),
                  "the image is as large as the picture");
        m_previous = std::move(frame);
    }

private:
    FrameConverter m_converter;
    FramePtr m_previous;
};

/// A session's screen and sound, from the handlers to what the window and the speaker are given.
class Session {
public:
    Session()
    {
        listen(ReadScreen, m_screen);
        listen(ReadRotation, m_rotation);
        listen(ReadAudio, m_audio);

        m_video->connectInput(&m_screen, &ReadScreenCmdHandler::signalScreenFreamReady);
        QObject::connect(
            m_video, &VideoDecoder::sigDecodedVideoFrameReady, m_video,
            [this](AVFrame* frame) { m_frames.take(frame); }, Qt::DirectConnection);
        QObject::connect(&m_rotation, &GetScreenRotationCmdHandler::signalScreenRotation, [](int angle) {
            check(angle >= 0 && angle < 360 && angle % 90 == 0, "the picture turns by quarters");
        });

        // As the sound pipeline of a session connects them.
        m_sound->connectInput(&m_audio, &ReadAudioCmdHandler::signalAudioFrameReady);
        QObject::connect(m_sound, &AacDecoder::signalPcmReady, m_sound,
                         [this](QSharedPointer<QByteArray> pcm) {
                             m_speaker.appendPcm(std::move(pcm));
                             check(m_speaker.bytesAvailable() <= AudioIODevice::kCapacityBytes,
                                   "the sound waiting has a bound");
                         });
        m_speaker.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QMetaObject::invokeMethod(m_sound, &AacDecoder::initialize, Qt::BlockingQueuedConnection);
        setOutputFormat(0);
    }

    void act(const FuzzStep& step)
    {
        switch (Act(step.kind % uint8_t(Act::Count))) {
        case Act::Screen:
            answer(ReadScreen, step.data);
            break;
        case Act::Rotation:
            answer(ReadRotation, step.data);
            break;
        case Act::Sound:
            answer(ReadAudio, step.data);
            break;
        case Act::Decode:
            drainScreen();
            break;
        case Act::NewStream:
            QMetaObject::invokeMethod(m_video, &VideoDecoder::resetForNewStream,
                                      Qt::BlockingQueuedConnection);
            break;
        case Act::OutputFormat:
            setOutputFormat(step.variant);
            break;
        case Act::Mute:
            m_audio.setMuteState(step.variant % 2 == 0);
            break;
        case Act::Count:
            break;
        }
    }

    /// Lets the decoders take what waits for them.
    void drain()
    {
        drainScreen();
        for (qsizetype pass = 0; pass <= AacInputQueue::kMaxQueuedFrames; ++pass)
            QMetaObject::invokeMethod(
                m_sound, [] {}, Qt::BlockingQueuedConnection);
    }

private:
    void listen(CmdRespType command, StreamCmdHandler& handler)
    {
        m_assembler.setCapacity(command, kStreamCapacity);
        const auto onResponse = [&handler](const UsbResponse& response) {
            if (response.succeeded())
                std::invoke(&StreamDelivery::deliver, &handler, response.message);
        };
        QObject::connect(m_router->route(command), &UsbCmdRoute::responded, &handler, onResponse,
                         Qt::DirectConnection);
    }

    /// One whole answer, with the header that the device puts before it.
    void answer(CmdRespType command, ByteView payload)
    {
        const uint32_t sequence = m_router->registerRequest(command, false);
        const bytes response
            = ByteWriter().u32(sequence).u32(0).u32(uint32_t(payload.size())).append(payload).take();
        for (ByteView left = response; !left.empty();) {
            const std::span<uint8_t> room = m_assembler.room();
            const size_t size = std::min(left.size(), room.size());
            std::copy_n(left.begin(), size, room.begin());
            m_assembler.add(size);
            left = left.subspan(size);
        }
        m_assembler.finish();
    }

    /// A pass of the decoder takes one input and then asks for the next, so each wait lets one more in.
    void drainScreen()
    {
        for (qsizetype pass = 0; pass <= H264InputQueue::kMaxQueuedInputs; ++pass)
            QMetaObject::invokeMethod(
                m_video, [] {}, Qt::BlockingQueuedConnection);
    }

    void setOutputFormat(uint8_t choice)
    {
        const OutputFormat& format = kOutputFormats[choice % kOutputFormats.size()];
        QMetaObject::invokeMethod(m_sound, [this, format] {
            m_sound->onAudioDeviceFormatRecv(format.channels, format.sampleFormat, format.rate);
        });
    }

    const QSharedPointer<UsbCmdRouter> m_router = QSharedPointer<UsbCmdRouter>::create();
    ResponseAssembler m_assembler{m_router};
    ReadScreenCmdHandler m_screen{nullptr, m_router};
    GetScreenRotationCmdHandler m_rotation{nullptr, m_router};
    ReadAudioCmdHandler m_audio{nullptr, m_router, nullptr};

    FrameSink m_frames;
    AudioIODevice m_speaker;
    OwningThread m_videoThread{QStringLiteral("tarnix-video-decoder")};
    VideoDecoder* const m_video = m_videoThread.create<VideoDecoder>();
    OwningThread m_soundThread{QStringLiteral("tarnix-audio-decoder")};
    AacDecoder* const m_sound = m_soundThread.create<AacDecoder>();
};

void run(ByteView input)
{
    SessionCensus census;
    const ThreadCensus threads;
    {
        Session session;
        for (const FuzzStep& step : FuzzStep::split(input, kMaxSteps)) {
            session.act(step);
            census.checkMemory();
        }
        session.drain();
        census.checkMemory();
    }
    census.checkNothingOutlives();
    threads.checkNothingOutlives();
}

// The seeds are what the simulated stick sends: a small home screen in H.264 as its encoder makes it, the
// parameter sets first, and a tone in AAC with ADTS headers.

constexpr uint32_t kKeyFrameFlag = 1;
constexpr uint32_t kConfigFlag = 2;

QByteArray step(Act act, ByteView data, uint8_t variant = 0)
{
    return FuzzStep{.kind = uint8_t(act), .variant = variant, .data = data}.encoded();
}

QByteArray screenAnswer(uint64_t time, uint32_t flags, ByteView h264)
{
    return step(Act::Screen, ByteWriter().u64(time).u32(flags).append(h264).take());
}

/// A few pictures of a gradient, encoded as the simulated stick encodes its screen, parameter sets first.
QByteArray screenStream(QSize size, AVPixelFormat format)
{
    Codec encoder(avcodec_find_encoder_by_name("libx264"), [&](AVCodecContext& context) {
        context.width = size.width();
        context.height = size.height();
        context.pix_fmt = format;
        context.colorspace = AVCOL_SPC_BT709;
        context.time_base = {1, 60};
        context.gop_size = 60;
        context.thread_count = 1;
        context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(context.priv_data, "preset", "ultrafast", 0);
        av_opt_set(context.priv_data, "tune", "zerolatency", 0);
        av_opt_set(context.priv_data, "qp", "14", 0);
    });
    const AVPixFmtDescriptor& layout = *av_pix_fmt_desc_get(format);
    const bool wide = layout.comp[0].depth > 8;
    QByteArray stream = screenAnswer(1, kConfigFlag, asBytes(encoder.extradata()));
    for (int picture = 0; picture < 3; ++picture) {
        AVFrame& frame = encoder.input();
        for (int plane = 0; plane < av_pix_fmt_count_planes(format); ++plane) {
            const int rows = plane == 0 ? frame.height : AV_CEIL_RSHIFT(frame.height, layout.log2_chroma_h);
            const int samples = frame.linesize[plane] / (wide ? 2 : 1);
            for (int row = 0; row < rows; ++row) {
                const int value = plane == 0 ? 16 + row * 4 + picture * 8 : 128 + picture;
                uint8_t* line = frame.data[plane] + row * frame.linesize[plane];
                if (wide)
                    std::fill_n(reinterpret_cast<uint16_t*>(line), samples, uint16_t(value << 2));
                else
                    std::fill_n(line, samples, uint8_t(value));
            }
        }
        if (const AVPacket* packet = encoder.encode())
            stream += screenAnswer(2 + picture, packet->flags & AV_PKT_FLAG_KEY ? kKeyFrameFlag : 0,
                                   {packet->data, size_t(packet->size)});
    }
    return stream;
}

QByteArrayList screenSeeds()
{
    // The stick's own, and the other kinds of picture that the format has, of odd sizes too.
    const QByteArray stream = screenStream({64, 48}, AV_PIX_FMT_YUV420P);
    return {stream, stream + step(Act::Decode, {}) + step(Act::NewStream, {}) + stream,
            screenStream({33, 17}, AV_PIX_FMT_YUV444P10LE),
            screenStream({40, 30}, AV_PIX_FMT_GRAY8) + step(Act::Decode, {})
                + screenStream({48, 32}, AV_PIX_FMT_YUV422P),
            step(Act::Rotation, UsbCommand::words({90})) + step(Act::Rotation, UsbCommand::words({270}))};
}

/// AAC-LC at 48 kHz in two channels, without CRC.
bytes adtsHeader(size_t payloadSize)
{
    constexpr int kSampleRateIndex = 3;
    constexpr int kChannels = 2;
    const uint64_t header = 0xFFF1ULL << 40 | 1ULL << 38 | uint64_t(kSampleRateIndex) << 34
                            | uint64_t(kChannels) << 30 | uint64_t(payloadSize + 7) << 13 | 0x7FF << 2;
    return ByteWriter()
        .u8(uint8_t(header >> 48))
        .u8(uint8_t(header >> 40))
        .u8(uint8_t(header >> 32))
        .u8(uint8_t(header >> 24))
        .u8(uint8_t(header >> 16))
        .u8(uint8_t(header >> 8))
        .u8(uint8_t(header))
        .take();
}

QByteArrayList soundSeeds()
{
    constexpr int kRate = 48000;
    Codec encoder(avcodec_find_encoder(AV_CODEC_ID_AAC), [](AVCodecContext& context) {
        av_channel_layout_default(&context.ch_layout, 2);
        context.sample_rate = kRate;
        context.sample_fmt = AV_SAMPLE_FMT_FLTP;
    });
    // An answer holds what has come since the last one: here two frames each.
    QByteArrayList answers;
    for (ByteWriter answer; answers.size() < 4;) {
        AVFrame& frame = encoder.input();
        const int64_t time = frame.pts * 1'000'000 / kRate;
        for (int channel = 0; channel < 2; ++channel) {
            auto* samples = reinterpret_cast<float*>(frame.extended_data[channel]);
            for (int i = 0; i < frame.nb_samples; ++i)
                samples[i] = 0.5f * std::sin(float(frame.pts + i) * 0.0576f);
        }
        if (const AVPacket* packet = encoder.encode()) {
            answer.u64(uint64_t(time))
                .append(UsbCommand::sizedRecord(ByteWriter()
                                                    .append(adtsHeader(size_t(packet->size)))
                                                    .append({packet->data, size_t(packet->size)})
                                                    .take()));
            if (answer.size() > 600)
                answers.append(step(Act::Sound, answer.take()));
        }
    }
    return {answers[0] + answers[1],
            step(Act::OutputFormat, {}, 3) + answers[0] + step(Act::OutputFormat, {}, 4) + answers[1]
                + step(Act::Mute, {}, 1) + answers[2] + step(Act::Mute, {}, 0) + answers[3]};
}

QByteArrayList seeds()
{
    return screenSeeds() + soundSeeds();
}

} // namespace

const FuzzTarget kStreamAnswers{"stream_answers", run, seeds};
