/*
 * Converts frames to RGB images and back, and finds which part of the picture differs between two
 * frames. `FrameConverter` keeps its scaler and its image from one frame to the next, and replaces
 * them only when format, size or colour space change or when someone else still shares the image.
 * `changedArea` compares the planes byte by byte, scales each plane's result up to picture pixels
 * and unites them. `ColorSpace` serves both: it sets up the scaler, and it tells whether equal
 * bytes mean equal colours.
 */
#include "media/frame_converter.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBytesPerPixel = 3;
constexpr int kScalerBlockPixels = 32;
constexpr int kFrameAlignment = 32;

/// The scaler writes whole blocks of pixels, which overruns the rows of an image that Qt allocates.
QImage paddedImage(QSize size)
{
    // A width of 1082 is rounded up to 1088 pixels, which makes rows of 3264 bytes.
    const qsizetype stride = qsizetype(FFALIGN(size.width(), kScalerBlockPixels)) * kBytesPerPixel;
    auto* pixels = static_cast<uchar*>(av_malloc(stride * size.height() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!pixels)
        return {};
    // The image takes over the memory: Qt calls `av_free` on `pixels` when the last copy that
    // shares it goes.
    return {pixels, size.width(), size.height(), stride, QImage::Format_RGB888, av_free, pixels};
}

/// One plane's rows and pixels, and how many of the picture's pixels each of them covers.
struct PlaneShape {
    int rows = 0;
    int rowBytes = 0;
    int pixelBytes = 1;
    int widthShift = 0;
    int heightShift = 0;
};

// In NV12, for example, both chroma components lie in plane 1 with a step of 2 bytes, so
// `pixelBytes` is 2, both shifts are 1, and each byte pair covers 2 by 2 pixels of the picture.
PlaneShape planeShape(const AVFrame* frame, const AVPixFmtDescriptor& format, int plane)
{
    PlaneShape shape;
    bool chroma = false;
    for (int component = 0; component < format.nb_components; ++component) {
        if (format.comp[component].plane != plane)
            continue;
        shape.pixelBytes = std::max(shape.pixelBytes, format.comp[component].step);
        // Components 1 and 2 are chroma only outside RGB formats. Luma, alpha and RGB planes keep
        // shifts of 0.
        chroma |= (component == 1 || component == 2) && !(format.flags & AV_PIX_FMT_FLAG_RGB);
    }
    if (chroma) {
        shape.widthShift = format.log2_chroma_w;
        shape.heightShift = format.log2_chroma_h;
    }
    // Rounded up, so that the last row of an odd height is covered too: 1079 rows give 540 chroma
    // rows.
    shape.rows = AV_CEIL_RSHIFT(frame->height, shape.heightShift);
    shape.rowBytes = av_image_get_linesize(AVPixelFormat(frame->format), frame->width, plane);
    return shape;
}

constexpr int kCompareChunk = 32; // bytes that one call of memcmp takes at once

/// The first byte in [from, to) where the two differ, or `to`.
int firstDifference(const uint8_t* one, const uint8_t* other, int from, int to)
{
    // Whole chunks are skipped while they are equal, then single bytes narrow it down. With a
    // difference at byte 40 of 100, the first loop stops at 32 and the second at 40.
    int x = from;
    while (x + kCompareChunk <= to && std::memcmp(one + x, other + x, kCompareChunk) == 0)
        x += kCompareChunk;
    while (x < to && one[x] == other[x])
        ++x;
    return x;
}

/// The last byte in [from, to) where the two differ, or `from - 1`.
int lastDifference(const uint8_t* one, const uint8_t* other, int from, int to)
{
    // `x` is the end of the part not yet compared, so the last differing byte is the one before
    // it.
    int x = to;
    while (x - kCompareChunk >= from
           && std::memcmp(one + x - kCompareChunk, other + x - kCompareChunk, kCompareChunk) == 0)
        x -= kCompareChunk;
    while (x > from && one[x - 1] == other[x - 1])
        --x;
    return x - 1;
}

QRect changedInPlane(const AVFrame* before, const AVFrame* after, const PlaneShape& shape, int plane)
{
    const auto row = [plane](const AVFrame* frame, int y) {
        return frame->data[plane] + ptrdiff_t(y) * frame->linesize[plane];
    };
    // Only `rowBytes` are compared; the padding up to the stride may differ between frames that
    // look the same.
    const auto differs
        = [&](int y) { return std::memcmp(row(before, y), row(after, y), shape.rowBytes) != 0; };

    int top = 0;
    while (top < shape.rows && !differs(top))
        ++top;
    // A null rectangle adds nothing when the planes are united.
    if (top == shape.rows)
        return {};
    int bottom = shape.rows - 1;
    // Needs no lower bound, since row `top` is known to differ and ends the search at the latest.
    while (!differs(bottom))
        --bottom;

    int left = shape.rowBytes;
    int right = -1;
    // Each row is searched only outside the columns already found, so the range can only grow. A
    // row without a difference there returns `left` and `right` unchanged.
    for (int y = top; y <= bottom; ++y) {
        left = firstDifference(row(before, y), row(after, y), 0, left);
        right = lastDifference(row(before, y), row(after, y), right + 1, shape.rowBytes);
    }
    // Both corners are inclusive. In a YUV420P chroma plane, bytes 10 to 12 of row 3 become x 20
    // to 25 and y 6 to 7.
    return QRect(QPoint(left / shape.pixelBytes << shape.widthShift, top << shape.heightShift),
                 QPoint(((right / shape.pixelBytes + 1) << shape.widthShift) - 1,
                        ((bottom + 1) << shape.heightShift) - 1));
}

} // namespace

ColorSpace ColorSpace::of(const AVFrame* frame)
{
    ColorSpace space;
    // YUVJ420P means full range by its very format, whatever the range field says.
    space.fullRange = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P;
    switch (frame->colorspace) {
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        space.matrix = SWS_CS_ITU601;
        break;
    case AVCOL_SPC_FCC:
        space.matrix = SWS_CS_FCC;
        break;
    case AVCOL_SPC_SMPTE240M:
        space.matrix = SWS_CS_SMPTE240M;
        break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        space.matrix = SWS_CS_BT2020;
        break;
    // An unspecified or unlisted colour space keeps the matrix that `ColorSpace` starts with.
    default:
        break;
    }
    return space;
}

void ColorSpace::applyTo(SwsContext* scaler) const
{
    constexpr int kUnchanged = 1 << 16; // contrast and saturation, in 16.16 fixed point
    const int* coefficients = sws_getCoefficients(matrix);
    sws_setColorspaceDetails(scaler, coefficients, fullRange, coefficients, fullRange, 0, kUnchanged,
                             kUnchanged);
}

bool FrameConverter::convertFrameToImage(const AVFrame* frame)
{
    if (!hasPicture(frame))
        return false;
    // The copy in system memory is no hardware frame, so this recurses only once. A failed
    // transfer passes null, which the check above turns into false.
    if (isHardwareFrame(frame))
        return convertFrameToImage(transferToSystemMemory(frame).get());

    const QSize size(frame->width, frame->height);
    if (!prepareScaler({frame->format, size, ColorSpace::of(frame)}))
        return false;

    // Writing to a shared image would detach it into a copy without the padding.
    if (m_image.size() != size || !m_image.isDetached()) {
        QImage image = paddedImage(size);
        if (image.isNull())
            return false;
        // Replaced only after the allocation has succeeded, so the earlier image survives a
        // failure up to this point.
        m_image = std::move(image);
    }

    // RGB24 is packed into one plane; the other pointers and strides stay zero.
    uint8_t* const planes[4] = {m_image.bits()};
    const int strides[4] = {int(m_image.bytesPerLine())};
    return sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
}

bool FrameConverter::prepareScaler(const ScalerKey& key)
{
    if (m_scaler && key == m_key)
        return true;

    const auto [width, height] = key.size;
    // The key is stored even if the scaler then cannot be made. The null scaler makes the next
    // call try again.
    m_key = key;
    m_scaler.reset(sws_getContext(width, height, AVPixelFormat(key.format), width, height, AV_PIX_FMT_RGB24,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (m_scaler)
        key.colorSpace.applyTo(m_scaler.get());
    return m_scaler != nullptr;
}

QRect changedArea(const AVFrame* before, const AVFrame* after)
{
    if (!hasPicture(after))
        return {};
    const QRect whole(0, 0, after->width, after->height);
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(after->format));
    // Hardware frames have no pixels to read here, bitstream formats do not place components on
    // whole bytes, and palette formats keep a colour table in a second plane.
    constexpr uint64_t kNotComparable
        = AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL;
    // Whatever cannot be compared counts as changed everywhere, which includes the first frame,
    // when `before` is null.
    if (!hasPicture(before) || before->format != after->format || before->width != after->width
        || before->height != after->height || !format || (format->flags & kNotComparable)
        || !(ColorSpace::of(before) == ColorSpace::of(after))) {
        return whole;
    }

    QRect changed;
    for (int plane = 0; plane < av_pix_fmt_count_planes(AVPixelFormat(after->format)); ++plane)
        changed |= changedInPlane(before, after, planeShape(after, *format, plane), plane);
    // Chroma reaches past an odd edge: with a width of 1079, the last of 540 chroma columns ends
    // at x 1079, one beyond the picture.
    return changed & whole;
}

QImage avFrameToImage(const AVFrame* frame)
{
    FrameConverter converter;
    return converter.convertFrameToImage(frame) ? converter.image() : QImage();
}

FramePtr imageToAvFrame(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    FramePtr frame(av_frame_alloc());
    if (rgb.isNull() || !frame)
        return nullptr;

    // Format and size have to be set first, because `av_frame_get_buffer` works out the planes
    // from them.
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = rgb.width();
    frame->height = rgb.height();
    if (av_frame_get_buffer(frame.get(), kFrameAlignment) < 0)
        return nullptr;
    // Qt and the frame align their rows differently, so rows are copied one at a time without
    // their padding.
    av_image_copy_plane(frame->data[0], frame->linesize[0], rgb.constBits(), int(rgb.bytesPerLine()),
                        rgb.width() * kBytesPerPixel, rgb.height());
    return frame;
}
