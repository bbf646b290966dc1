/*
 * Turns a sine tone into AAC packets and pushes them to the host at the pace of a clock. Changes
 * of the stream or of a setting lead to startOrStop(), which sets up or drops the encoder and the
 * timer together. Each tick then runs catchUp(), which fills, encodes and pushes frames until the
 * sound made has caught up with the time elapsed.
 */
#include "codec.h"
#include "stick.h"
#include "wire.h"

#include <QElapsedTimer>

#include <cmath>
#include <numbers>

namespace {

constexpr int kSampleRate = 48000;
// The number that AAC headers use for 48000 Hz, so it has to change together with kSampleRate.
constexpr int kSampleRateIndex = 3;
constexpr int kChannels = 2;
constexpr double kAmplitude = 0.5;
constexpr int kTickMs = 10;
constexpr qint64 kMicroseconds = 1'000'000;
constexpr qsizetype kMaxAnswerBytes = 16 * 1024;

/// AAC-LC, no CRC; the length counts the header, as is standard.
QByteArray adtsHeader(int payloadSize)
{
    constexpr int kHeaderSize = 7;
    // The header has 56 bits, so its 8 big-endian bytes start with a zero, which last() drops. A
    // payload of 100 bytes puts 107 into the 13-bit length field; one above 8184 bytes would spill
    // into the channel bits.
    const quint64 header = 0xFFF1ULL << 40 | 1ULL << 38 | quint64(kSampleRateIndex) << 34
                           | quint64(kChannels) << 30 | quint64(payloadSize + kHeaderSize) << 13 | 0x7FF << 2;
    return wire::le(qToBigEndian(header)).last(kHeaderSize);
}

/// Sounds the tone of the setting "tone" in real time, while the host reads sound.
class Speaker : public QObject {
public:
    explicit Speaker(Stick& stick)
        : m_stick(stick)
        , m_stream(stick.channel().stream(code::Audio))
    {
        m_stream.setBatchLimit(kMaxAnswerBytes);
        m_tick.setInterval(kTickMs);
        m_tick.callOnTimeout(this, &Speaker::catchUp);
        connect(&m_stream, &Stream::opened, this, &Speaker::startOrStop);
        connect(&m_stream, &Stream::closed, this, &Speaker::startOrStop);
        connect(&stick, &Stick::settingChanged, this, &Speaker::startOrStop);
    }

private:
    double frequency() const { return m_stick.setting("tone").toDouble(); }

    void startOrStop()
    {
        if (!m_stream.isOpen() || frequency() <= 0) {
            m_tick.stop();
            m_codec.reset();
        } else if (!m_codec) {
            // A running encoder stays when the tone changes, as fill() reads the frequency anew
            // for each frame.
            m_codec.emplace(avcodec_find_encoder(AV_CODEC_ID_AAC), [](AVCodecContext& context) {
                av_channel_layout_default(&context.ch_layout, kChannels);
                context.sample_rate = kSampleRate;
                context.sample_fmt = AV_SAMPLE_FMT_FLTP;
            });
            m_clock.start();
            m_tick.start();
        }
    }

    void catchUp()
    {
        // With 1024 samples a frame, the second one is due at 1024 * 1000 / 48000 = 21 ms. A late
        // tick makes up for every frame that is due by then.
        while (m_codec->input().pts * 1000 / kSampleRate <= m_clock.elapsed()) {
            const AVFrame& frame = m_codec->input();
            const qint64 time = frame.pts * kMicroseconds / kSampleRate;
            fill(frame);
            if (const AVPacket* packet = m_codec->encode())
                m_stream.push(
                    wire::le(time)
                    + wire::sized(
                        adtsHeader(packet->size).append(QByteArrayView(packet->data, packet->size))));
        }
    }

    void fill(const AVFrame& frame) const
    {
        const double step = 2 * std::numbers::pi * frequency() / kSampleRate;
        for (int channel = 0; channel < kChannels; ++channel) {
            auto* samples = reinterpret_cast<float*>(frame.data[channel]);
            // The phase follows from the absolute sample number, so the wave runs on smoothly from
            // frame to frame.
            for (int i = 0; i < frame.nb_samples; ++i)
                samples[i] = float(kAmplitude * std::sin(step * double(frame.pts + i)));
        }
    }

    Stick& m_stick;
    Stream& m_stream;
    // Has a value whenever the timer runs, as catchUp() uses it unchecked.
    std::optional<Codec> m_codec;
    QElapsedTimer m_clock;
    QTimer m_tick;
};

const RegisterProtocol<Speaker> registration;

} // namespace
