#include "media/mic_server_thread.h"

#include "media/aac_encoder_device.h"
#include "platform/audio/sound_cancellation.h"
#include "platform/audio/sound_stream.h"

#include <QDebug>

namespace {

// One frame of the encoder at a time.
constexpr qsizetype kCaptureBufferBytes = 1024 * sizeof(float);

QAudioFormat captureFormat()
{
    QAudioFormat format;
    format.setSampleRate(AacEncoderDevice::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

} // namespace

MicServerThread::MicServerThread()
    : m_cancellation(std::make_shared<platform::SoundCancellation>())
    , m_retry(
          QStringLiteral("Audio input"), [this] { return startCapture(); }, this)
{
    // Every wait for the sound server happens on the thread itself, never on the one that made this.
    moveToThread(this);
}

MicServerThread::~MicServerThread()
{
    m_cancellation->cancel(); // so that the thread ends without waiting for the sound server
    quit();
    wait();
}

void MicServerThread::run()
{
    exec();
    m_retry.stop();
    stopCapture(); // on the thread that made the capture
}

void MicServerThread::onMicStateChanged(bool enable)
{
    qInfo() << QThread::currentThreadId() << ": onMicStateChanged()";
    m_wanted = enable;
    if (enable) {
        openIfWanted();
    } else {
        m_retry.stop();
        stopCapture();
    }
}

void MicServerThread::onInputDeviceChanged(QSharedPointer<const QAudioDevice> device)
{
    m_retry.stop();
    stopCapture();
    m_device = device ? std::optional(device->id()) : std::nullopt;
    openIfWanted();
}

/// A switch-on while capturing, or while a capture is tried again, changes nothing.
void MicServerThread::openIfWanted()
{
    if (m_wanted && m_device && !m_source && !m_retry.isWaiting())
        m_retry.start();
}

std::optional<QString> MicServerThread::startCapture()
{
    try {
        m_encoder = std::make_unique<AacEncoderDevice>();
    } catch (const std::runtime_error& error) {
        return "Open audio input fail " + QString::fromUtf8(error.what());
    }
    connect(m_encoder.get(), &AacEncoderDevice::sigPacketReady, this, &MicServerThread::sendPacket);

    m_source
        = std::make_unique<platform::SoundStream>(platform::SoundStream::Direction::Capture, m_cancellation);
    connect(m_source.get(), &platform::SoundStream::lost, this, &MicServerThread::onCaptureLost);
    if (m_source->open(*m_device)) {
        qInfo() << "Using " << m_source->device().description << " as audio input device";
        if (m_source->start(captureFormat(), m_encoder.get(), kCaptureBufferBytes)) {
            sendConfigurationOnce();
            return std::nullopt;
        }
    }

    const QString failure = "Open audio input fail " + m_source->errorString();
    stopCapture();
    return failure;
}

void MicServerThread::stopCapture()
{
    m_source.reset(); // before the encoder that it writes into
    m_encoder.reset();
    m_configurationSent = false;
}

void MicServerThread::onCaptureLost()
{
    qWarning() << "Audio input lost:" << m_source->errorString();
    m_source.release()->deleteLater(); // it is telling us so just now
    stopCapture();
    m_retry.lost();
}

// The configuration goes first, also where the encoder has sound already as its capture starts.
void MicServerThread::sendPacket(QSharedPointer<const QByteArray> packet, uint64_t pts, uint32_t flag)
{
    sendConfigurationOnce();
    emit sigPacketReady(std::move(packet), pts, flag);
}

void MicServerThread::sendConfigurationOnce()
{
    if (std::exchange(m_configurationSent, true))
        return;
    emit sigPacketReady(QSharedPointer<const QByteArray>::create(AacEncoderDevice::configPacket()), 0,
                        AacEncoderDevice::kConfigFlag);
}
