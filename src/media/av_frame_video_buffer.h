#pragma once

#include "media/ffmpeg.h"

#include <QVideoFrame>

#include <array>

/// A decoded YUV 4:2:0 frame, described in Qt Multimedia's terms. Holds a reference to the frame.
class AVFrameVideoBuffer {
public:
    struct MapData {
        int planeCount = 0;
        std::array<const uchar*, 3> data{};
        std::array<int, 3> bytesPerLine{};
        std::array<int, 3> dataSize{};
    };

    explicit AVFrameVideoBuffer(const AVFrame* frame);

    QVideoFrameFormat format() const { return m_format; }
    /// The frame's own planes, valid while this object lives.
    MapData map() const;

    /// A copy: Qt 6.4 has no public way to build a video frame over foreign memory. Invalid on failure.
    QVideoFrame toVideoFrame() const;

private:
    int rowCount(int plane) const;

    const QVideoFrameFormat m_format;
    const FramePtr m_frame;
};
