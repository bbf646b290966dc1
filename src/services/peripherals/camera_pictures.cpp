#include "services/peripherals/camera_pictures.h"

#include "services/peripherals/camera_formats.h"

#include <QScopeGuard>
#include <QVideoFrame>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

// The pixels go in pairs of neighbours, which share their colour.

struct Chroma {
    uint8_t u, v;
};

struct YuyvPair {
    uint8_t left, u, right, v;
};

template <typename Cell>
Cell* row(const AVFrame& picture, int plane, int y)
{
    return reinterpret_cast<Cell*>(picture.data[plane] + ptrdiff_t(y) * picture.linesize[plane]);
}

Chroma meanChroma(YuyvPair upper, YuyvPair lower)
{
    return {uint8_t((upper.u + lower.u) / 2), uint8_t((upper.v + lower.v) / 2)};
}

int even(int number)
{
    return number & ~1;
}

QSize even(QSize size)
{
    return {even(size.width()), even(size.height())};
}

/// Turns the cells of `area` a quarter counter-clockwise: its top edge becomes the target's left one.
template <typename Cell>
void turnPlane(const AVFrame& source, AVFrame& target, int plane, QRect area)
{
    const int width = area.width();
    for (int y = 0; y < area.height(); ++y) {
        const Cell* cells = row<Cell>(source, plane, area.y() + y) + area.x();
        for (int x = 0; x < width; ++x)
            row<Cell>(target, plane, width - 1 - x)[y] = cells[x];
    }
}

void cropAndRotateNv12(const AVFrame& source, AVFrame& target, QRect strip)
{
    turnPlane<uint8_t>(source, target, 0, strip);
    turnPlane<Chroma>(source, target, 1, QRect(strip.topLeft() / 2, strip.size() / 2));
}

void cropAndRotateYuyv(const AVFrame& source, AVFrame& target, QRect strip)
{
    const int width = strip.width();
    for (int y = 0; y < strip.height(); y += 2) {
        const YuyvPair* uppers = row<YuyvPair>(source, 0, strip.y() + y) + strip.x() / 2;
        const YuyvPair* lowers = row<YuyvPair>(source, 0, strip.y() + y + 1) + strip.x() / 2;
        for (int x = 0; x < width; x += 2) {
            const YuyvPair upper = uppers[x / 2];
            const YuyvPair lower = lowers[x / 2];
            const auto [u, v] = meanChroma(upper, lower);
            row<YuyvPair>(target, 0, width - 1 - x)[y / 2] = {upper.left, u, lower.left, v};
            row<YuyvPair>(target, 0, width - 2 - x)[y / 2] = {upper.right, u, lower.right, v};
        }
    }
}

template <typename Cell>
void reversePlane(const AVFrame& source, AVFrame& target, int plane, QSize cells, auto mirror)
{
    for (int y = 0; y < cells.height(); ++y) {
        const Cell* first = row<Cell>(source, plane, cells.height() - 1 - y);
        const auto backwards = std::make_reverse_iterator(first + cells.width());
        std::transform(backwards, backwards + cells.width(), row<Cell>(target, plane, y), mirror);
    }
}

bool copyPlane(const QVideoFrame& mapped, AVFrame& target, int plane)
{
    const int rowBytes = av_image_get_linesize(formatOf(target), target.width, plane);
    const int rowShift = plane == 0 ? 0 : av_pix_fmt_desc_get(formatOf(target))->log2_chroma_h;
    const int rows = AV_CEIL_RSHIFT(target.height, rowShift);
    const int stride = mapped.bytesPerLine(plane);
    if (!mapped.bits(plane) || stride < rowBytes
        || mapped.mappedBytes(plane) < qint64(stride) * (rows - 1) + rowBytes)
        return false;
    av_image_copy_plane(target.data[plane], target.linesize[plane], mapped.bits(plane), stride, rowBytes,
                        rows);
    return true;
}

FramePtr turnForScreen(const AVFrame& picture, int screenAngle)
{
    switch (screenAngle) {
    case 90:
        return rotateFrame180(picture);
    case 270:
        return nullptr;
    default:
        return cropAndRotate(picture, portraitStrip(sizeOf(picture)));
    }
}

} // namespace

FramePtr allocatePicture(QSize size, AVPixelFormat format)
{
    FramePtr picture(av_frame_alloc());
    if (!picture)
        return nullptr;
    picture->format = format;
    picture->width = size.width();
    picture->height = size.height();
    return av_frame_get_buffer(picture.get(), 0) < 0 ? nullptr : std::move(picture);
}

FramePtr copyPicture(QVideoFrame frame)
{
    FramePtr picture = allocatePicture(frame.size(), toAVPixelFormat(frame.pixelFormat()));
    if (!picture)
        return nullptr;
    if (!frame.map(QVideoFrame::ReadOnly)) {
        qWarning("Failed to map source frame for reading");
        return nullptr;
    }
    const auto unmap = qScopeGuard([&frame] { frame.unmap(); });
    for (int plane = 0; plane < av_pix_fmt_count_planes(formatOf(*picture)); ++plane) {
        if (!copyPlane(frame, *picture, plane))
            return nullptr;
    }
    return picture;
}

QRect portraitStrip(QSize size)
{
    const int height = even(size.height());
    const double ideal = double(size.height()) / size.width() * height;
    const int width = even(int(std::min<double>(ideal, size.width())));
    return {even((size.width() - width) / 2), 0, width, height};
}

FramePtr cropAndRotate(const AVFrame& source, QRect strip)
{
    const bool isNv12 = formatOf(source) == AV_PIX_FMT_NV12;
    if (strip.isEmpty())
        return nullptr;
    if (!QRect(QPoint(), sizeOf(source)).contains(strip) || even(strip.size()) != strip.size()) {
        qWarning(isNv12 ? "Invalid crop parameters" : "Invalid crop parameters for YUYV");
        return nullptr;
    }
    FramePtr target = allocatePicture(strip.size().transposed(), formatOf(source));
    if (target)
        (isNv12 ? cropAndRotateNv12 : cropAndRotateYuyv)(source, *target, strip);
    return target;
}

FramePtr rotateFrame180(const AVFrame& source)
{
    const QSize size = even(sizeOf(source));
    FramePtr target = allocatePicture(size, formatOf(source));
    if (!target)
        return nullptr;
    if (formatOf(source) == AV_PIX_FMT_NV12) {
        reversePlane<uint8_t>(source, *target, 0, size, std::identity());
        reversePlane<Chroma>(source, *target, 1, size / 2, std::identity());
    } else {
        reversePlane<YuyvPair>(source, *target, 0, {size.width() / 2, size.height()}, [](YuyvPair pair) {
            return YuyvPair{pair.right, pair.u, pair.left, pair.v};
        });
    }
    return target;
}

void convertYuyvTo420(const AVFrame& source, AVFrame& target)
{
    const bool isNv12 = formatOf(target) == AV_PIX_FMT_NV12;
    const int chromaStep = isNv12 ? 2 : 1;
    for (int y = 0; y + 1 < target.height; y += 2) {
        const YuyvPair* uppers = row<YuyvPair>(source, 0, y);
        const YuyvPair* lowers = row<YuyvPair>(source, 0, y + 1);
        uint8_t* upperLuma = row<uint8_t>(target, 0, y);
        uint8_t* lowerLuma = row<uint8_t>(target, 0, y + 1);
        uint8_t* u = row<uint8_t>(target, 1, y / 2);
        uint8_t* v = isNv12 ? u + 1 : row<uint8_t>(target, 2, y / 2);
        for (int pair = 0; pair < target.width / 2; ++pair) {
            *upperLuma++ = uppers[pair].left;
            *upperLuma++ = uppers[pair].right;
            *lowerLuma++ = lowers[pair].left;
            *lowerLuma++ = lowers[pair].right;
            const Chroma chroma = meanChroma(uppers[pair], lowers[pair]);
            u[pair * chromaStep] = chroma.u;
            v[pair * chromaStep] = chroma.v;
        }
    }
}

bool PictureScaler::convert(const AVFrame& source, AVFrame& target)
{
    m_context.reset(sws_getCachedContext(m_context.release(), source.width, source.height, formatOf(source),
                                         target.width, target.height, formatOf(target), SWS_BILINEAR, nullptr,
                                         nullptr, nullptr));
    return m_context
           && sws_scale(m_context.get(), source.data, source.linesize, 0, source.height, target.data,
                        target.linesize)
                  > 0;
}

FramePtr FramePipeline::cropFrameToPortraitRatio(FramePtr picture, int screenAngle)
{
    if (formatOf(*picture) != AV_PIX_FMT_NV12 && formatOf(*picture) != AV_PIX_FMT_YUYV422)
        return picture;
    if (FramePtr turned = turnForScreen(*picture, screenAngle))
        picture = std::move(turned);
    return scaleFrame(std::move(picture));
}

FramePtr FramePipeline::scaleFrame(FramePtr picture)
{
    if (sizeOf(*picture) == m_stream)
        return picture;
    FramePtr scaled = allocatePicture(m_stream, formatOf(*picture));
    return scaled && m_scaler.convert(*picture, *scaled) ? std::move(scaled) : std::move(picture);
}
