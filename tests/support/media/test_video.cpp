/*
 * Paints numbered test pictures, turns them into YUV frames, DRM frames or H.264 packets, and
 * reads number and colours back from a picture. Painting and checking share `testColorAt` and the
 * bar code's layout, so they have to change together. `softwareFrame` is the way from an image to
 * FFmpeg: `ScreenEncoder` encodes its result, and `HardwareFrames::upload` copies a software frame
 * into shared memory. FFmpeg calls that go through `check` end in a `std::runtime_error` when they
 * fail.
 */
#include "support/media/test_video.h"

#include "media/frame_converter.h"
#include "media/h264_encoders.h"

#include <QPainter>
#include <QtEndian>

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/hwcontext_drm.h>
#include <libavutil/pixdesc.h>
}

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Twelve bits tell the numbers 0 to 4095 apart. Higher bits are not painted, so 4096 would read
// back as 0.
constexpr int kCodeBits = 12;
constexpr int kColorTolerance = 7;

void check(long result, const char* what)
{
    if (result < 0)
        throw std::runtime_error(what);
}

// Has the signature that `av_buffer_create` asks for. The descriptor owns its file descriptor,
// which is closed before the `unique_ptr` deletes what `copyToSharedMemory` made with `new`.
void freeDescriptor(void*, uint8_t* data)
{
    const std::unique_ptr<AVDRMFrameDescriptor> descriptor(reinterpret_cast<AVDRMFrameDescriptor*>(data));
    ::close(descriptor->objects[0].fd);
}

// Puts the planes one after another into a single memory object. Planes after the first count half
// the rows, rounded up, as in 4:2:0 formats. With line sizes of 64, 32 and 32 and a height of 10,
// they begin at 0, 640 and 800, and the object ends at 960. The caller owns the result.
AVDRMFrameDescriptor* copyToSharedMemory(const AVFrame* frame)
{
    auto* descriptor = new AVDRMFrameDescriptor{.nb_objects = 1, .nb_layers = 1};
    AVDRMObjectDescriptor& memory = descriptor->objects[0];
    AVDRMLayerDescriptor& layer = descriptor->layers[0];
    memory.fd = ::memfd_create("frame", MFD_CLOEXEC);
    layer.nb_planes = av_pix_fmt_count_planes(AVPixelFormat(frame->format));
    for (int plane = 0; plane < layer.nb_planes; ++plane) {
        const size_t size
            = size_t(frame->linesize[plane]) * (plane == 0 ? frame->height : (frame->height + 1) / 2);
        // The size so far is this plane's offset, so it has to be read before the plane is added
        // to it.
        layer.planes[plane] = {0, ptrdiff_t(memory.size), frame->linesize[plane]};
        check(::write(memory.fd, frame->data[plane], size), "cannot fill the shared memory");
        memory.size += size;
    }
    return descriptor;
}

} // namespace

QColor testColorAt(QPointF position)
{
    static const QColor colors[2][2] = {{{220, 40, 40}, {40, 200, 60}}, {{50, 70, 220}, {230, 200, 50}}};
    // The comparisons serve as indexes: (0.7, 0.2) gives `colors[0][1]`, the green. Exactly 0.5
    // belongs to the right or lower half, on which `testPicture` relies when it asks for the
    // colour at a quadrant's corner.
    return colors[position.y() >= 0.5][position.x() >= 0.5];
}

QImage testPicture(int number, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // From here on the painter counts in fractions of the picture, so the layout is the same at
    // any size.
    painter.scale(size.width(), size.height());
    for (const QPointF corner : {QPointF(0, 0), QPointF(0.5, 0), QPointF(0, 0.5), QPointF(0.5, 0.5)})
        painter.fillRect(QRectF(corner, QSizeF(0.5, 0.5)), testColorAt(corner));
    // The lowest bit is leftmost: 5 paints the first and the third cell white and the others
    // black.
    for (int bit = 0; bit < kCodeBits; ++bit) {
        painter.fillRect(QRectF(double(bit) / kCodeBits, 0.45, 1.0 / kCodeBits, 0.1),
                         number >> bit & 1 ? Qt::white : Qt::black);
    }
    // The painter would otherwise still be active on the image while it is returned.
    painter.end();
    return image;
}

int pictureNumber(const QImage& image)
{
    if (image.isNull())
        return -1;
    int number = 0;
    // Looks at the middle of each cell, away from edges that scaling and compression blur. At a
    // width of 1080 a cell is 90 wide, and bits 0 and 1 are read at 45 and 135.
    for (int bit = 0; bit < kCodeBits; ++bit)
        number
            |= (qGray(image.pixel((2 * bit + 1) * image.width() / (2 * kCodeBits), image.height() / 2)) > 128)
               << bit;
    return number;
}

bool looksLike(QColor actual, QColor expected)
{
    // The channel that differs most decides: 7 apart still passes, 8 does not.
    return std::max({qAbs(actual.red() - expected.red()), qAbs(actual.green() - expected.green()),
                     qAbs(actual.blue() - expected.blue())})
           <= kColorTolerance;
}

FramePtr softwareFrame(const QImage& image, AVPixelFormat format, AVColorSpace space, AVColorRange range)
{
    const FramePtr rgb = imageToAvFrame(image);
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = rgb->width;
    frame->height = rgb->height;
    frame->colorspace = space;
    frame->color_range = range;
    // The format and the size have to be set by now, as the buffers are laid out from them.
    check(av_frame_get_buffer(frame.get(), 0), "cannot allocate a frame");

    const ScalerPtr scaler(sws_getContext(rgb->width, rgb->height, AV_PIX_FMT_RGB24, rgb->width, rgb->height,
                                          format, SWS_POINT, nullptr, nullptr, nullptr));
    const int* matrix = sws_getCoefficients(space == AVCOL_SPC_UNSPECIFIED ? AVCOL_SPC_BT709 : space);
    // Reads full-range RGB and writes limited-range YUV, whatever `range` says. The last three
    // values leave brightness, contrast and saturation as they are: 1 << 16 is 1.0 in fixed point.
    sws_setColorspaceDetails(scaler.get(), matrix, true, matrix, false, 0, 1 << 16, 1 << 16);
    sws_scale(scaler.get(), rgb->data, rgb->linesize, 0, rgb->height, frame->data, frame->linesize);

    if (range == AVCOL_RANGE_JPEG) { // eight-bit formats only
        for (int plane = 0; frame->data[plane]; ++plane) {
            const std::span samples(frame->data[plane],
                                    frame->linesize[plane] * (frame->height >> (plane > 0)));
            // Stretches limited range to full range: luma 16 becomes 0 and 235 becomes 255, while
            // chroma stays centred on 128. The bounds catch samples outside the limited range,
            // such as luma 10, which would come out as -6.
            for (uint8_t& sample : samples)
                sample = qBound(0, plane == 0 ? (sample - 16) * 255 / 219 : (sample - 128) * 255 / 224 + 128,
                                255);
        }
    }
    return frame;
}

HardwareFrames::HardwareFrames()
    : m_device(av_hwdevice_ctx_alloc(AV_HWDEVICE_TYPE_DRM))
{
    // No graphics card is behind this device, so there is no descriptor to give. It has to be set
    // between the allocation and the initialisation.
    static_cast<AVDRMDeviceContext*>(reinterpret_cast<AVHWDeviceContext*>(m_device->data)->hwctx)->fd = -1;
    check(av_hwdevice_ctx_init(m_device.get()), "cannot make a DRM device");
}

FramePtr HardwareFrames::upload(const FramePtr& frame) const
{
    FramePtr hardware(av_frame_alloc());
    av_frame_copy_props(hardware.get(), frame.get());
    hardware->hw_frames_ctx = av_hwframe_ctx_alloc(m_device.get());
    auto* frames = reinterpret_cast<AVHWFramesContext*>(hardware->hw_frames_ctx->data);
    hardware->format = frames->format = AV_PIX_FMT_DRM_PRIME;
    hardware->width = frames->width = frame->width;
    hardware->height = frames->height = frame->height;
    // The frame counts as DRM to FFmpeg, and this names the pixel layout inside the buffer. Like
    // the format and size, it has to be known before the context is initialised.
    frames->sw_format = AVPixelFormat(frame->format);
    check(av_hwframe_ctx_init(hardware->hw_frames_ctx), "cannot make a DRM frames context");

    hardware->data[0] = reinterpret_cast<uint8_t*>(copyToSharedMemory(frame.get()));
    // Ties the descriptor and its memory to the frame: `freeDescriptor` runs when the last
    // reference to this buffer goes.
    hardware->buf[0]
        = av_buffer_create(hardware->data[0], sizeof(AVDRMFrameDescriptor), freeDescriptor, nullptr, 0);
    return hardware;
}

ScreenEncoder::ScreenEncoder(QSize size)
    : m_codec(avcodec_alloc_context3(avcodec_find_encoder_by_name("libx264")))
{
    m_codec->width = size.width();
    m_codec->height = size.height();
    m_codec->time_base = {1, 60};
    m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // Frame threads would each hold a picture back, and `encode` expects a packet at once.
    m_codec->thread_count = 1;
    tuneForLowDelay(m_codec.get(), "ultrafast");
    check(avcodec_open2(m_codec.get(), nullptr, nullptr), "cannot open libx264");
}

QSharedPointer<bytes> ScreenEncoder::encode(const QImage& picture, bool keyFrame)
{
    const FramePtr frame = softwareFrame(picture);
    frame->pts = m_count++;
    // `AV_PICTURE_TYPE_NONE` leaves the choice to the encoder.
    frame->pict_type = keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    const PacketPtr packet(av_packet_alloc());
    check(avcodec_send_frame(m_codec.get(), frame.get()), "cannot encode");
    // An encoder that wants more input first returns a negative code here, so a delayed packet is
    // an error too.
    check(avcodec_receive_packet(m_codec.get(), packet.get()), "the encoder held a picture back");
    // The flag comes from the packet, not from `keyFrame`, so a key frame that the encoder chose
    // itself, such as the first picture, is marked as well.
    return screenPacket({packet->data, packet->size}, packet->flags & AV_PKT_FLAG_KEY);
}

QSharedPointer<bytes> screenPacket(QByteArrayView data, quint32 flags)
{
    const auto packet = QSharedPointer<bytes>::create(kScreenDataOffset + data.size());
    // The flags are the last four bytes before the data: bytes 20 to 23 with the data at 24.
    qToLittleEndian(flags, packet->data() + kScreenDataOffset - sizeof flags);
    std::ranges::copy(data, packet->begin() + kScreenDataOffset);
    return packet;
}
