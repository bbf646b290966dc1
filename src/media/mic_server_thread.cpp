#include "media/mic_server_thread.h"

#include "media/aac_encoder_device.h"
#include "platform/audio/sound_cancellation.h"
#include "platform/audio/sound_stream.h"

#include <QDebug>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// One frame of the encoder at a time.
constexpr qsizetype kCaptureBufferBytes = 1024 * sizeof(float);
// A server that restarts is back within a moment; one that stays away costs a refused connection a while.
constexpr std::chrono::milliseconds kFirstReopenDelay = 250ms;
constexpr std::chrono::milliseconds kLongestReopenDelay = 8s;
// A capture that the server ends sooner than this after it opened is opened again later each time.
constexpr std::chrono::milliseconds kSteadyCapture = 10s;

QAudioFormat captureFormat()
{
    QAudioFormat format;
    format.setSampleRate(AacEncoderDevice::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

/// The server's name for it; empty where there is no server, or it has no input.
QByteArray defaultInput(std::shared_ptr<platform::SoundCancellation> cancellation)
{
    platform::SoundStream lookup(platform::SoundStream::Direction::Capture, std::move(cancellation));
    const bool found = lookup.open();
    qInfo() << "Using " << (found ? lookup.device().description : QString()) << " as audio input device";
    return found ? lookup.device().name : QByteArray();
}

} // namespace

MicServerThread::MicServerThread()
    : m_cancellation(std::make_shared<platform::SoundCancellation>())
    , m_reopenTimer(this)
    , m_reopenDelay(kFirstReopenDelay)
{
    m_reopenTimer.setSingleShot(true);
    connect(&m_reopenTimer, &QTimer::timeout, this, &MicServerThread::reopenLostCapture);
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
    const QByteArray name = defaultInput(m_cancellation);
    QMetaObject::invokeMethod(
        this, [this, name] { adoptDefaultDevice(name); }, Qt::QueuedConnection);
    exec();
    stopCapture(); // on the thread that made the capture
}

void MicServerThread::adoptDefaultDevice(const QByteArray& name)
{
    if (m_deviceChosen)
        return;
    m_followsDefault = true;
    useDevice(name);
}

void MicServerThread::onMicStateChanged(bool enable)
{
    qInfo() << QThread::currentThreadId() << ": onMicStateChanged()";
    m_wanted = enable;
    if (!enable) {
        stopCapture();
        return;
    }
    // The server may not have answered the last look, or the computer had no input then.
    if (m_followsDefault && m_device && m_device->isEmpty() && !m_source)
        m_device = defaultInput(m_cancellation);
    startIfWanted();
}

void MicServerThread::onInputDeviceChanged(QSharedPointer<const QAudioDevice> device)
{
    m_followsDefault = false;
    useDevice(device ? std::optional(device->id()) : std::nullopt);
}

void MicServerThread::useDevice(std::optional<QByteArray> name)
{
    const bool waitingForServer = m_reopenTimer.isActive();
    const bool wasCapturing = m_source != nullptr || waitingForServer;
    stopCapture();
    m_device = std::move(name);
    m_deviceChosen = true;
    if (!wasCapturing || !m_device) {
        startIfWanted();
    } else if (const std::optional<QString> failure = startCapture()) {
        qWarning() << "Open audio input fail " << *failure;
        if (waitingForServer)
            m_reopenTimer.start(m_reopenDelay);
    }
}

void MicServerThread::startIfWanted()
{
    if (!m_wanted || m_source || m_reopenTimer.isActive() || !m_device)
        return;
    if (const std::optional<QString> failure = startCapture()) {
        qWarning() << "Open audio input fail " << *failure;
        m_wanted = false;
        emit sigPacketNotReady();
    } else {
        emit sigPacketReady(QSharedPointer<const QByteArray>::create(AacEncoderDevice::configPacket()), 0,
                            AacEncoderDevice::kConfigFlag);
    }
}

std::optional<QString> MicServerThread::startCapture()
{
    if (!m_device || m_device->isEmpty())
        return QStringLiteral("the computer has no audio input");
    try {
        m_encoder = std::make_unique<AacEncoderDevice>();
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    connect(m_encoder.get(), &AacEncoderDevice::sigPacketReady, this, &MicServerThread::sigPacketReady);

    m_source
        = std::make_unique<platform::SoundStream>(platform::SoundStream::Direction::Capture, m_cancellation);
    connect(m_source.get(), &platform::SoundStream::lost, this, &MicServerThread::onCaptureLost);
    if (m_source->open(*m_device) && m_source->start(captureFormat(), m_encoder.get(), kCaptureBufferBytes)) {
        m_capturing.start();
        return std::nullopt;
    }

    const QString failure = m_source->errorString();
    stopCapture();
    return failure;
}

void MicServerThread::stopCapture()
{
    m_reopenTimer.stop();
    m_reopenDelay = kFirstReopenDelay;
    m_source.reset(); // before the encoder that it writes into
    m_encoder.reset();
}

void MicServerThread::onCaptureLost()
{
    qWarning() << "Audio input lost:" << m_source->errorString();
    m_source.release()->deleteLater(); // it is telling us so just now
    // A server that ends each capture at once is asked less and less often.
    const std::chrono::milliseconds delay = m_capturing.hasExpired(kSteadyCapture.count())
                                                ? kFirstReopenDelay
                                                : std::min(m_reopenDelay * 2, kLongestReopenDelay);
    stopCapture();
    m_reopenDelay = delay;
    m_reopenTimer.start(m_reopenDelay);
}

void MicServerThread::reopenLostCapture()
{
    const std::chrono::milliseconds delay = m_reopenDelay;
    const std::optional<QString> failure = startCapture(); // quiet until it is back
    if (!failure) {
        qInfo() << "Audio input back";
        return;
    }
    m_reopenDelay = std::min(delay * 2, kLongestReopenDelay);
    m_reopenTimer.start(m_reopenDelay);
}
