#include "media/mic_server_thread.h"

#include "media/aac_encoder_device.h"
#include "platform/audio/default_devices.h"

#include <QAudioSource>
#include <QDebug>
#include <QMediaDevices>

namespace {

QAudioFormat captureFormat()
{
    QAudioFormat format;
    format.setSampleRate(AacEncoderDevice::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

} // namespace

MicServerThread::MicServerThread() = default;

MicServerThread::~MicServerThread()
{
    stopCapture();
    quit();
    wait();
}

void MicServerThread::run()
{
    const QAudioDevice device = platform::defaultAudioInput();
    qInfo() << "Using " << device.description() << " as audio input device";
    QMetaObject::invokeMethod(
        this, [this, device] { adoptDefaultDevice(device); }, Qt::QueuedConnection);
    exec();
}

void MicServerThread::adoptDefaultDevice(const QAudioDevice& device)
{
    if (!m_deviceChosen)
        onInputDeviceChanged(QSharedPointer<const QAudioDevice>::create(device));
}

void MicServerThread::onMicStateChanged(bool enable)
{
    qInfo() << QThread::currentThreadId() << ": onMicStateChanged()";
    m_wanted = enable;
    if (enable)
        startIfWanted();
    else
        stopCapture();
}

void MicServerThread::onInputDeviceChanged(QSharedPointer<const QAudioDevice> device)
{
    const bool wasCapturing = m_source != nullptr;
    stopCapture();
    m_device = std::move(device);
    m_deviceChosen = true;
    if (wasCapturing && m_device)
        startCapture();
    else
        startIfWanted();
}

void MicServerThread::startIfWanted()
{
    if (!m_wanted || m_source || !m_device)
        return;
    if (startCapture()) {
        emit sigPacketReady(QSharedPointer<const QByteArray>::create(AacEncoderDevice::configPacket()), 0,
                            AacEncoderDevice::kConfigFlag);
    } else {
        m_wanted = false;
        emit sigPacketNotReady();
    }
}

bool MicServerThread::startCapture()
{
    try {
        m_encoder = std::make_unique<AacEncoderDevice>();
    } catch (const std::runtime_error& error) {
        qWarning() << "Open audio input fail " << error.what();
        return false;
    }
    connect(m_encoder.get(), &AacEncoderDevice::sigPacketReady, this, &MicServerThread::sigPacketReady);

    m_source = std::make_unique<QAudioSource>(*m_device, captureFormat());
    m_source->start(m_encoder.get());
    if (m_source->error() == QAudio::NoError)
        return true;

    qWarning() << "Open audio input fail " << m_source->error() << "-"
               << m_device->isFormatSupported(captureFormat()) << "--"
               << QMediaDevices::audioInputs().isEmpty();
    stopCapture();
    return false;
}

void MicServerThread::stopCapture()
{
    // Destroying a source that still captures can abort inside the sound library.
    if (m_source) {
        m_source->stop();
        // Its destructor runs the thread's queued calls, one of which may destroy this object.
        m_source.release()->deleteLater();
    }
    m_encoder.reset();
}
