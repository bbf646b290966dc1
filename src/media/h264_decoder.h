#pragma once

#include "core/bytes.h"
#include "media/ffmpeg.h"

#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QVideoFrame>

#include <atomic>

/// Decodes H.264 in software into Qt Multimedia frames, for `VideoPlayerWidget`. Thread-safe.
class H264Decoder : public QObject {
    Q_OBJECT

public:
    H264Decoder();

public slots:
    /// Decodes everything from `offset` on as one packet.
    void onH264FrameReady(QSharedPointer<bytes> h264Data, int offset);

signals:
    void signalFrameReady(QSharedPointer<QVideoFrame> frame);

private:
    QMutex m_mutex; // guards the codec, its packet and its frame
    CodecContextPtr m_codec;
    const PacketPtr m_packet;
    const FramePtr m_frame;
    std::atomic_bool m_refused = false; ///< a picture was refused, and said so
};
