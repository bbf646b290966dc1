/*
 * Collects written bytes in one reusable frame and encodes it whenever it holds 1024 mono float
 * samples. Each packet leaves by signal, behind a 7-byte header. The constructor does the whole
 * setup or throws, so the writing code can rely on codec, packet and frame being there.
 */
#include "media/aac_encoder_device.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kBitRate = 16384;
constexpr int kSamplesPerFrame = 1024;
constexpr qint64 kFrameBytes = kSamplesPerFrame * sizeof(float);
constexpr char kAudioSpecificConfig[] = {0x12, 0x08}; // AAC-LC, 44100 Hz, one channel

/// The header says AAC-LC, 44100 Hz, one channel, no CRC. Unlike in standard ADTS its length field leaves
/// the header itself out: that is what the device reads.
QByteArray withAdtsHeader(QByteArrayView payload)
{
    const auto length = uint(payload.size());
    // The 13-bit length is spread over three bytes: its top two bits, the middle eight and the low
    // three. A payload of 300 bytes gives 0x40, 0x25, 0x9F. A length of 8192 or more would not
    // fit.
    const uint8_t header[]
        = {0xFF, 0xF1, 0x50, uint8_t(0x40 | length >> 11), uint8_t(length >> 3), uint8_t(length << 5 | 0x1F),
           0xFC};

    QByteArray packet;
    packet.reserve(qsizetype(sizeof header) + payload.size());
    packet.append(QByteArrayView(header, sizeof header)).append(payload);
    return packet;
}

} // namespace

QByteArray AacEncoderDevice::configPacket()
{
    return withAdtsHeader(QByteArrayView::fromArray(kAudioSpecificConfig));
}

AacEncoderDevice::AacEncoderDevice(QObject* parent)
    : QIODevice(parent)
{
    // Makes the device writable from construction, without a call to `open()`.
    setOpenMode(WriteOnly);
    openCodec();
    // Comes after `openCodec()`, whose sample format it reads.
    allocateFrame();
}

void AacEncoderDevice::openCodec()
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    m_codec = allocateCodecContext(codec);
    if (m_codec) {
        av_channel_layout_default(&m_codec->ch_layout, 1);
        m_codec->sample_rate = kSampleRate;
        m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP; // with one channel, the same as interleaved
        m_codec->bit_rate = kBitRate;
        m_codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
        m_codec->flags2 |= AV_CODEC_FLAG2_FAST;
        m_codec->time_base = {1, kSampleRate};
    }
    if (!m_codec || avcodec_open2(m_codec.get(), codec, nullptr) < 0)
        throw std::runtime_error("Failed to open AAC codec");
}

void AacEncoderDevice::allocateFrame()
{
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    if (m_frame) {
        av_channel_layout_default(&m_frame->ch_layout, 1);
        m_frame->format = m_codec->sample_fmt;
        m_frame->nb_samples = kSamplesPerFrame;
    }
    if (!m_packet || !m_frame || av_frame_get_buffer(m_frame.get(), 0) < 0)
        throw std::runtime_error("Failed to allocate buffer for frame");
}

qint64 AacEncoderDevice::bytesToWrite() const
{
    return kFrameBytes - m_filledBytes;
}

qint64 AacEncoderDevice::writeData(const char* data, qint64 len)
{
    for (qint64 consumed = 0; consumed < len;) {
        // The encoder may still refer to the buffer of the last frame sent. In that case this
        // gives the frame a copy of its own, including the part already filled.
        if (av_frame_make_writable(m_frame.get()) < 0)
            return -1;
        // At least one byte is free here, since a full frame is encoded at once. A write of 5000
        // bytes into an empty frame copies 4096, encodes, then copies 904 and leaves 3192 to fill.
        const qint64 count = std::min(len - consumed, bytesToWrite());
        std::copy_n(data + consumed, count, m_frame->data[0] + m_filledBytes);
        consumed += count;
        m_filledBytes += count;
        if (m_filledBytes == kFrameBytes)
            encodeFrame();
    }
    return len;
}

void AacEncoderDevice::encodeFrame()
{
    m_frame->pts = m_samplesSent;
    // Position and fill level advance even if sending fails, so a lost frame leaves a gap and
    // later packets keep their time.
    m_samplesSent += kSamplesPerFrame;
    m_filledBytes = 0;
    if (const int code = avcodec_send_frame(m_codec.get(), m_frame.get()); code != 0)
        qWarning() << "AAC Encoder: encode fail: " << code;

    while (avcodec_receive_packet(m_codec.get(), m_packet.get()) == 0) {
        const QByteArray packet = withAdtsHeader({m_packet->data, m_packet->size});
        // A negative `pts` wraps in the unsigned type: -1024 becomes 2^64 - 1024, and converting
        // back to a signed type restores it.
        emit sigPacketReady(QSharedPointer<const QByteArray>::create(packet), uint64_t(m_packet->pts),
                            kAudioFlag);
    }
}
