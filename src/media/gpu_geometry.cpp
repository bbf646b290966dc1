#include "media/gpu_geometry.h"

#include "media/frame_converter.h"
#include "media/video_geometry.h"

#include <algorithm>

namespace {

struct Span {
    int start;
    int length;
};

Span visibleSpan(int frameLength, size_t cropStart, size_t cropEnd, int textureLength)
{
    const int length = std::max(frameLength, 1);
    const int before = int(std::min<size_t>(cropStart, length - 1));
    const int after = int(std::min<size_t>(cropEnd, length - before - 1));
    const int start = std::min(before, textureLength - 1);
    return {start, std::min(textureLength - start, length - before - after)};
}

int fitLength(double exact, int available)
{
    const int length = std::clamp(qRound(exact), 1, available);
    return available - length <= 1 ? available : length;
}

} // namespace

platform::GpuQuad buildQuadVertices(int angle)
{
    switch (normalizeRotationAngle(angle)) {
    case 90:
        return {{{-1, -1, 1, 1}, {-1, 1, 0, 1}, {1, -1, 1, 0}, {1, 1, 0, 0}}};
    case 180:
        return {{{-1, -1, 1, 0}, {-1, 1, 1, 1}, {1, -1, 0, 0}, {1, 1, 0, 1}}};
    case 270:
        return {{{-1, -1, 0, 0}, {-1, 1, 1, 0}, {1, -1, 0, 1}, {1, 1, 1, 1}}};
    default:
        return {{{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}}};
    }
}

QRect visibleRect(const AVFrame* frame, QSize texture)
{
    texture = texture.expandedTo({1, 1});
    const Span x = visibleSpan(frame->width, frame->crop_left, frame->crop_right, texture.width());
    const Span y = visibleSpan(frame->height, frame->crop_top, frame->crop_bottom, texture.height());
    return {x.start, y.start, x.length, y.length};
}

platform::VideoConstants videoConstants(const AVFrame* frame, const QRect& visible, QSize texture)
{
    platform::VideoConstants constants;
    const QVector2D texels(float(texture.width()), float(texture.height()));
    constants.uvScale = QVector2D(float(visible.width() - 1), float(visible.height() - 1)) / texels;
    constants.uvBias = (QVector2D(visible.topLeft()) + QVector2D(0.5, 0.5)) / texels;

    // The CPU path's own table, which is for limited range and in 16.16 fixed point.
    const ColorSpace space = ColorSpace::of(frame);
    const float scale = (space.fullRange ? 224.0f / 255 : 1) / (1 << 16);
    std::transform(sws_getCoefficients(space.matrix), sws_getCoefficients(space.matrix) + 4,
                   constants.chromaFactors.begin(), [scale](int factor) { return float(factor) * scale; });
    if (!space.fullRange) {
        constants.lumaOffset = 16.0f / 255;
        constants.lumaScale = 255.0f / 219;
    }
    return constants;
}

QRect fitViewport(QSize video, QSize target)
{
    const auto [width, height] = target.expandedTo({1, 1});
    const double targetAspect = double(width) / height;
    const double videoAspect = video.isEmpty() ? targetAspect : double(video.width()) / video.height();

    const QSize size = targetAspect > videoAspect ? QSize(fitLength(height * videoAspect, width), height)
                                                  : QSize(width, fitLength(width / videoAspect, height));
    return {QPoint((width - size.width()) / 2, (height - size.height()) / 2), size};
}
