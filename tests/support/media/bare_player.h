#pragma once

#include "support/media/test_video.h"

#include <QWidget>

/// The benchmarks' baseline: the least that could show the device's screen, all on the calling thread.
class BarePlayer : public QWidget {
public:
    BarePlayer();

    /// Decodes, converts and paints one packet of a `ScreenEncoder`.
    void present(const bytes& data);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CodecContextPtr m_codec;
    const ScalerPtr m_scaler;
    const PacketPtr m_packet{av_packet_alloc()};
    const FramePtr m_frame{av_frame_alloc()};
    QImage m_image{kPictureSize + QSize(0, 1), QImage::Format_RGB888}; // the scaler overruns the last row
};
