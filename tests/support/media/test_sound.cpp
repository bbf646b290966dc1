#include "support/media/test_sound.h"

#include "support/run.h"

#include <complex>
#include <numbers>
#include <span>
#include <vector>

namespace {

constexpr double kAmplitude = 0.5;
constexpr qsizetype kAdtsHeaderSize = 7;

double phase(double frequency, qsizetype sample, int sampleRate)
{
    return 2 * std::numbers::pi * frequency * double(sample) / sampleRate;
}

} // namespace

QByteArray tone(double frequency, double seconds, int sampleRate)
{
    std::vector<float> samples(size_t(seconds * sampleRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(kAmplitude * std::sin(phase(frequency, qsizetype(i), sampleRate)));
    return {reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float))};
}

double toneLevel(QByteArrayView samples, double frequency, int sampleRate)
{
    const std::span all(reinterpret_cast<const float*>(samples.data()), samples.size() / sizeof(float));
    const size_t count = sampleRate / 10;
    if (all.size() < count)
        return 0;
    std::complex<double> sum;
    for (size_t i = 0; i < count; ++i)
        sum += double(all.last(count)[i]) * std::polar(1.0, phase(frequency, qsizetype(i), sampleRate));
    return 2 * std::abs(sum) / double(count);
}

QList<QByteArray> aacTone(int frequency, double seconds, int sampleRate)
{
    const QString command = QString("-v error -f f32le -ar %1 -i - -ac 2 -c:a aac -f adts -").arg(sampleRate);
    QByteArray stream = run("ffmpeg", command.split(' '), tone(frequency, seconds, sampleRate)).output;

    QList<QByteArray> frames;
    while (stream.size() >= kAdtsHeaderSize) {
        const int length = (stream[3] & 3) << 11 | uchar(stream[4]) << 3 | uchar(stream[5]) >> 5;
        frames.append(stream.left(length));
        stream.remove(0, length);
    }
    return frames;
}

QByteArray decodeAac(const QByteArray& adts)
{
    return run("ffmpeg", QString("-v error -f aac -i - -ac 1 -ar 44100 -f f32le -").split(' '), adts).output;
}

SinkListener::SinkListener(const QString& sink)
{
    m_recorder.start("parec", {"--device=" + sink + ".monitor", "--format=float32le", "--rate=44100",
                               "--channels=1", "--latency-msec=30"});
}

SinkListener::~SinkListener()
{
    m_recorder.kill();
    m_recorder.waitForFinished();
}

bool SinkListener::hears(double frequency)
{
    m_samples += m_recorder.readAllStandardOutput();
    return toneLevel(m_samples, frequency) > kAmplitude / 4;
}

RoomTone::RoomTone(int frequency)
    : m_module(
        run("pactl", {"load-module", "module-sine", "sink=room", QString("frequency=%1").arg(frequency)})
            .output.trimmed())
{
}

RoomTone::~RoomTone()
{
    run("pactl", {"unload-module", m_module});
}
