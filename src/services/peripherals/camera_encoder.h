#pragma once

#include "services/peripherals/camera_pictures.h"

#include <QByteArray>

/// One way to open an encoder.
struct EncoderAttempt {
    QSize size;
    int bitRate;
    int gopSize;
    bool baselineProfile;
    bool constantQuality;
};

/// What to try, in order. Media Foundation's encoders are choosy, and get two more modest tries.
QList<EncoderAttempt> encoderAttempts(const QByteArray& encoderName, QSize stream);

/// The camera's own format if the encoder takes it under the baseline profile, else the nearest thing.
AVPixelFormat chooseCameraEncoderFormat(const QList<AVPixelFormat>& supported, AVPixelFormat preferred);

/// Encodes one camera's pictures to H.264 with as little delay as it can. One thread at a time.
class CameraEncoder {
public:
    struct Packet {
        quint64 timestamp; ///< milliseconds since 1970
        bool isKey;
        QByteArray data; ///< Annex B
    };

    /// Slow. False when the encoder refuses; it needs an even size and a positive rate.
    bool initEncoder(QSize stream, int fps, AVPixelFormat preferred);
    AVPixelFormat pixelFormat() const { return m_context->pix_fmt; }

    /// Takes a picture of any size and format. One that cannot be encoded is dropped.
    QList<Packet> encodeFrame(const AVFrame& picture);

private:
    bool fillInput(const AVFrame& picture);
    bool convertFrame(const AVFrame& picture);

    CodecContextPtr m_context;
    FramePtr m_input;
    PacketPtr m_output;
    PictureScaler m_converter;
    bool m_conversionLogged = false;
};
