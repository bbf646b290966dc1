#pragma once

#include "media/ffmpeg.h"

#include <QElapsedTimer>
#include <QSize>

class QImage;
struct AVFormatContext;
struct AVStream;

/// One MP4 file being written from images, each stamped with the time since the first. Not thread-safe.
/// Destroying it without `finish()` abandons the file.
class RecordingContext {
public:
    /// Opens the file with the first encoder that works here. Null, with the reason logged, on failure.
    static std::unique_ptr<RecordingContext> open(const QString& filePath, QSize imageSize, int fps);

    /// The nearest size that an encoder of this kind accepts.
    static QSize encoderFrameSize(QSize requested, AVCodecID codec);

    /// An image of another size than the first is stretched.
    bool encodeImage(const QImage& image);
    bool finish();

private:
    struct MuxerDeleter {
        void operator()(AVFormatContext* muxer) const;
    };

    RecordingContext() = default;

    bool createMuxer(const QString& filePath);
    bool openFirstEncoder(QSize imageSize, int fps);
    bool openEncoder(const AVCodec* codec, QSize imageSize, QSize size, int fps);
    bool startFile(const QString& filePath);
    bool allocateFrame();
    bool prepareScaler(QSize imageSize);
    qint64 nextPts();
    bool writeEncodedPackets();

    std::unique_ptr<AVFormatContext, MuxerDeleter> m_muxer;
    AVStream* m_stream = nullptr;
    CodecContextPtr m_encoder;
    ScalerPtr m_scaler;
    QSize m_scalerInputSize;
    FramePtr m_frame;
    PacketPtr m_packet;
    QElapsedTimer m_clock;
    qint64 m_lastPts = -1;
};
