/*
 * Decodes the microphone sound that the host sends and measures its loudness and pitch. A capture
 * begins with a configuration record, which opens a fresh decoder; sound records after it are
 * unwrapped, decoded and measured one by one. The "microphone" control reports the last
 * measurement with counts that run on across captures.
 */
#include "codec.h"
#include "stick.h"
#include "wire.h"

#include <cmath>
#include <span>

namespace {

constexpr quint8 kWantsMicrophone = 0x10;
constexpr quint32 kSoundFlag = 1;
constexpr quint32 kConfigFlag = 2;

/// The header says AAC-LC, 44100 Hz, mono; its length leaves the header out.
QByteArray adtsPayload(const QByteArray& packet)
{
    // Reads a header of 7 bytes. The 13-bit length straddles two fields: its top 2 bits end
    // `start`, which is why they are shifted out of the comparison, and the other 11 lead the next
    // 16 bits. A payload of 3000 bytes has 1 in the first part and 952 in the second, as 2048 +
    // 952.
    wire::Reader reader(packet);
    const auto start = reader.be<quint32>();
    const auto lengthAndFullness = reader.be<quint16>();
    reader.take(1);
    const QByteArray payload = reader.rest();
    if (start >> 2 != 0xFFF15040 >> 2 || ((start & 3) << 11 | lengthAndFullness >> 5) != payload.size())
        throw std::invalid_argument("microphone packet has a wrong header");
    return payload;
}

/// Asks for the host's microphone while the setting "microphone" is on, and says what it hears.
class Microphone : public QObject {
public:
    explicit Microphone(Stick& stick)
    {
        const auto showWish
            = [&stick] { stick.setStatusBits(kWantsMicrophone, stick.setting("microphone").toBool()); };
        connect(&stick, &Stick::settingChanged, this, showWish);
        connect(&stick, &Stick::modeChanged, this, showWish);
        stick.channel().listen(code::Microphone, [this](const QByteArray& record) { onRecord(record); });
        stick.onControl("microphone", [this](const QJsonObject&) {
            return QJsonObject{{"captures", m_captures},
                               {"packets", m_packets},
                               {"level", m_level},
                               {"frequency", m_frequency}};
        });
    }

private:
    void onRecord(const QByteArray& record)
    {
        wire::Reader reader(record);
        reader.le<quint64>();
        const auto flag = reader.le<quint32>();
        const QByteArray payload = adtsPayload(reader.sized());
        // The flag must match exactly, and sound before any configuration throws, since there is
        // no decoder yet.
        if (flag == kConfigFlag) {
            beginCapture(payload);
        } else if (flag == kSoundFlag && m_codec) {
            ++m_packets;
            if (const AVFrame* frame = m_codec->decode(payload))
                measure(*frame);
        } else {
            throw std::invalid_argument("microphone packet is not part of a capture");
        }
    }

    void beginCapture(const QByteArray& config)
    {
        m_codec.emplace(avcodec_find_decoder(AV_CODEC_ID_AAC), [&config](AVCodecContext& context) {
            // FFmpeg frees this buffer together with the context, so it must come from FFmpeg's
            // allocator, and decoders need the zeroed padding behind the data.
            context.extradata
                = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            context.extradata_size = int(config.size());
            std::ranges::copy(config, context.extradata);
        });
        ++m_captures;
        m_level = m_frequency = 0;
    }

    /// Counting the crossings of zero is enough to tell the pitch of a single tone.
    void measure(const AVFrame& frame)
    {
        // FFmpeg's AAC decoder gives floats in one plane for each channel, so the first plane is
        // the whole of a mono signal.
        const std::span samples(reinterpret_cast<const float*>(frame.data[0]), size_t(frame.nb_samples));
        int crossings = 0;
        m_level = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            crossings += (samples[i - 1] < 0) != (samples[i] < 0);
            m_level = std::max<double>(m_level, std::abs(samples[i]));
        }
        // Each cycle crosses zero twice. In 1024 samples at 44100 Hz, 20 crossings make 10 cycles
        // and about 431 Hz; one crossing more or less shifts that by about 21.5 Hz.
        m_frequency = crossings / 2.0 * frame.sample_rate / frame.nb_samples;
    }

    std::optional<Codec> m_codec;
    int m_captures = 0;
    int m_packets = 0;
    double m_level = 0;
    double m_frequency = 0;
};

const RegisterProtocol<Microphone> registration;

} // namespace
