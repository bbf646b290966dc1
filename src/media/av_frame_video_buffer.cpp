/*
 * Gives a decoded frame to Qt: the object keeps its own reference, `map` describes the planes in
 * place, and `toVideoFrame` copies those planes into a frame that Qt allocates.
 */
#include "media/av_frame_video_buffer.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>

AVFrameVideoBuffer::AVFrameVideoBuffer(const AVFrame* frame)
    : m_format({frame->width, frame->height}, QVideoFrameFormat::Format_YUV420P)
    , m_frame(av_frame_clone(frame))
{
}

AVFrameVideoBuffer::MapData AVFrameVideoBuffer::map() const
{
    MapData planes;
    for (int plane = 0; m_frame && plane < int(planes.data.size()) && m_frame->data[plane]; ++plane) {
        planes.data[plane] = m_frame->data[plane];
        planes.bytesPerLine[plane] = m_frame->linesize[plane];
        planes.dataSize[plane] = rowCount(plane) * m_frame->linesize[plane];
        ++planes.planeCount;
    }
    return planes;
}

QVideoFrame AVFrameVideoBuffer::toVideoFrame() const
{
    const MapData source = map();
    QVideoFrame frame(m_format);
    // A clone that failed maps to no planes, so it too ends here as an invalid frame.
    if (source.planeCount != m_format.planeCount() || !frame.map(QVideoFrame::WriteOnly))
        return {};

    for (int plane = 0; plane < source.planeCount; ++plane) {
        // The two sides may pad their rows differently, so the copy goes row by row and stops at
        // the shorter stride.
        const int stride = frame.bytesPerLine(plane);
        av_image_copy_plane(frame.bits(plane), stride, source.data[plane], source.bytesPerLine[plane],
                            std::min(stride, source.bytesPerLine[plane]),
                            std::min(rowCount(plane), frame.mappedBytes(plane) / stride));
    }
    frame.unmap();
    return frame;
}

int AVFrameVideoBuffer::rowCount(int plane) const
{
    // Chroma rows are rounded up: a height of 1079 has 540 of them.
    return plane == 0 ? m_frame->height : (m_frame->height + 1) / 2;
}
