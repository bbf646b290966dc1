#include "codec.h"
#include "home_screen.h"
#include "stick.h"
#include "system.h"
#include "wire.h"

#include <QDateTime>
#include <QElapsedTimer>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kMaxFramesPerSecond = 60;
constexpr int kPicturesPerKeyFrame = 60;
constexpr int kDefaultTickMs = 1000;
constexpr quint32 kKeyFrameFlag = 1;
constexpr quint32 kConfigFlag = 2;
// Each picture is cut into as many slices, encoded side by side, so that one takes a few milliseconds even on
// a busy computer. Slices rather than whole pictures per thread hold no picture back.
constexpr int kEncoderThreads = 4;

/// H.264 of one stream, each picture given out at once.
class PictureEncoder {
public:
    explicit PictureEncoder(QSize size)
        : m_codec(avcodec_find_encoder_by_name("libx264"),
                  [size](AVCodecContext& context) { configure(context, size); })
        , m_scaler(sws_getContext(size.width(), size.height(), AV_PIX_FMT_RGB32, size.width(), size.height(),
                                  AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr),
                   sws_freeContext)
        , m_canvas(size, QImage::Format_RGB32)
    {
        const int* matrix = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(m_scaler.get(), matrix, true, matrix, false, 0, 1 << 16, 1 << 16);
    }

    QByteArray parameterSets() const { return m_codec.extradata(); }
    QImage& canvas() { return m_canvas; }

    /// The frame keeps its pixels between pictures, so a canvas unchanged since the last is not converted
    /// again.
    const AVPacket* encodeCanvas()
    {
        const AVFrame& frame = m_codec.input();
        if (m_canvas.cacheKey() != m_converted) {
            const uint8_t* const planes[4] = {m_canvas.constBits()};
            const int strides[4] = {int(m_canvas.bytesPerLine())};
            sws_scale(m_scaler.get(), planes, strides, 0, frame.height, frame.data, frame.linesize);
            m_converted = m_canvas.cacheKey();
        }
        return m_codec.encode();
    }

private:
    static void configure(AVCodecContext& context, QSize size)
    {
        context.width = size.width();
        context.height = size.height();
        context.pix_fmt = AV_PIX_FMT_YUV420P;
        context.colorspace = AVCOL_SPC_BT709;
        context.time_base = {1, kMaxFramesPerSecond};
        context.gop_size = kPicturesPerKeyFrame;
        context.thread_count = kEncoderThreads;
        context.thread_type = FF_THREAD_SLICE;
        context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(context.priv_data, "preset", "ultrafast", 0);
        av_opt_set(context.priv_data, "tune", "zerolatency", 0);
        av_opt_set(context.priv_data, "qp", "14", 0); // fine enough for a gradient without bands
    }

    Codec m_codec;
    const std::unique_ptr<SwsContext, decltype(&sws_freeContext)> m_scaler;
    QImage m_canvas;
    qint64 m_converted = 0; ///< The cache key of the canvas as the frame holds it.
};

/// Streams the home screen while the host reads it: a picture at once for each input, and one for each tick
/// of the clock. It never runs ahead of the host; changes meanwhile go into the next picture.
class Screen : public QObject {
public:
    explicit Screen(Stick& stick)
        : m_stick(stick)
        , m_system(stick.protocol<System>())
        , m_stream(stick.channel().stream(code::Screen))
    {
        stick.setDefault("screenTickMs", kDefaultTickMs);
        m_nextPicture.setSingleShot(true);
        m_nextPicture.setTimerType(Qt::PreciseTimer);
        m_nextPicture.callOnTimeout(this, [this] { m_stick.guard([this] { sendPicture(); }); });

        connect(&m_stream, &Stream::opened, this, &Screen::restart);
        connect(&m_stream, &Stream::closed, this, &Screen::restart);
        connect(&m_stream, &Stream::drained, this, &Screen::schedule);
        connect(&m_system, &System::screenStartedChanged, this, &Screen::restart);
        connect(&m_system, &System::rotationChanged, this, &Screen::invalidate);
        connect(&m_system, &System::touched, this, [this](QPointF position, System::TouchAction action) {
            m_home.touch(position, action == System::Down, action != System::Up);
            invalidate();
        });
        connect(&m_system, &System::keyChanged, this, [this](int key, bool down) {
            m_home.key(key, down);
            invalidate();
        });
        connect(&stick, &Stick::settingChanged, this, &Screen::schedule);
        connect(&stick, &Stick::modeChanged, this, [this] { m_home = {}; });
        stick.onControl("screen", [this](const QJsonObject&) {
            return QJsonObject{
                {"pictures", m_pictureCount}, {"encodingMs", m_encodingMs}, {"text", m_home.typedText()}};
        });
    }

private:
    void restart()
    {
        m_encoder.reset();
        invalidate();
    }

    void invalidate()
    {
        m_changed = true;
        schedule();
    }

    void schedule()
    {
        const int tickMs = m_stick.setting("screenTickMs").toInt();
        if (!m_stream.isOpen() || !m_system.isScreenStarted() || m_stream.queuedBytes() > 0)
            m_nextPicture.stop();
        else if (m_changed)
            m_nextPicture.start(int(m_earliestNext.remainingTime()));
        else if (tickMs > 0)
            m_nextPicture.start(tickMs - QTime::currentTime().msecsSinceStartOfDay() % tickMs);
        else
            m_nextPicture.stop();
    }

    void sendPicture()
    {
        m_changed = false;
        m_earliestNext.setRemainingTime(1000 / kMaxFramesPerSecond, Qt::PreciseTimer);
        if (!m_encoder)
            send(kConfigFlag, m_encoder.emplace(m_system.resolution()).parameterSets());

        QElapsedTimer encoding;
        encoding.start();
        m_home.paint(m_encoder->canvas(), m_system.rotation());
        if (const AVPacket* packet = m_encoder->encodeCanvas()) {
            m_encodingMs = double(encoding.nsecsElapsed()) / 1e6;
            send(packet->flags & AV_PKT_FLAG_KEY ? kKeyFrameFlag : 0,
                 QByteArrayView(packet->data, packet->size).toByteArray());
            ++m_pictureCount;
        }
        schedule();
    }

    void send(quint32 flags, const QByteArray& h264)
    {
        m_stream.push(wire::le(QDateTime::currentMSecsSinceEpoch() * 1000) + wire::le(flags) + h264);
    }

    Stick& m_stick;
    System& m_system;
    Stream& m_stream;
    HomeScreen m_home;
    std::optional<PictureEncoder> m_encoder;
    QTimer m_nextPicture;
    QDeadlineTimer m_earliestNext;
    bool m_changed = false;
    int m_pictureCount = 0;
    double m_encodingMs = 0; ///< How long the last picture took to draw and encode.
};

const RegisterProtocol<Screen> registration;

} // namespace
