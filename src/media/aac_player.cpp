#include "media/aac_player.h"

#include "media/audio_io_device.h"
#include "platform/audio/default_devices.h"

#include <QAudioSink>
#include <QCoreApplication>
#include <QDebug>
#include <QScopedValueRollback>

#include <utility>

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChannelCount = 2;
constexpr qsizetype kSinkBufferBytes = 48 * 1024; // 139 ms of the format above
// Qt reconnects to a sound server that has restarted a few seconds after it went, and until then every
// sink fails. A failed opening is therefore tried again after these delays, doubling up to the last.
constexpr std::chrono::milliseconds kFirstRetryDelay{500};
constexpr std::chrono::milliseconds kLastRetryDelay{4000};

AVSampleFormat toAvSampleFormat(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int16:
        return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32:
        return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float:
        return AV_SAMPLE_FMT_FLT;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

void logRanges(const QAudioDevice& device)
{
    qInfo() << "Audio Device Format:" << device.description();
    qInfo() << "Audio Device Format Support Range: ";
    qInfo() << "    - Rate Range: " << device.minimumSampleRate() << "~" << device.maximumSampleRate();
    qInfo() << "    - Channal Count: " << device.minimumChannelCount() << "~" << device.maximumChannelCount();
    qInfo() << "    - Sample Format: " << device.supportedSampleFormats();
}

} // namespace

AacPlayer::AacPlayer(QObject* parent)
    : QObject(parent)
    , m_retryTimer(this) // moves with the player to its thread
{
    m_format.setSampleRate(kSampleRate);
    m_format.setChannelCount(kChannelCount);
    m_format.setSampleFormat(QAudioFormat::Float);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this,
            [this] { reopenOrRetry(m_retryTimer.intervalAsDuration() * 2); });
}

AacPlayer::~AacPlayer()
{
    // The sink's destructor runs the thread's queued calls, and a reopening among them would open a new
    // sink on this dying player. The thread is ending, so the sink cannot be deleted later instead.
    QCoreApplication::removePostedEvents(this);
    m_initialized = false; // refuses a reopening that arrives meanwhile
    closeAudioOutput();
}

void AacPlayer::initialize()
{
    if (std::exchange(m_initialized, true))
        return;
    if (!reopenAudioOutput()) {
        qWarning() << "Initial audio output initialization failed";
        m_retryTimer.start(kFirstRetryDelay);
    }
    emit signalInitFinish();
}

void AacPlayer::reinitializeAudioOutput()
{
    reopenOrRetry(kFirstRetryDelay);
}

void AacPlayer::reopenOrRetry(std::chrono::milliseconds retryDelay)
{
    if (!m_initialized || m_reopening)
        return;
    m_retryTimer.stop();
    if (reopenAudioOutput()) {
        qInfo() << "Audio output reinitialized successfully";
    } else if (retryDelay <= kLastRetryDelay) {
        qWarning() << "Audio output reinitialization failed";
        m_retryTimer.start(retryDelay);
    } else {
        qWarning() << "Audio output reinitialization failed; it stays closed until the output changes";
    }
}

void AacPlayer::playPcm(QSharedPointer<QByteArray> pcm)
{
    if (!m_reopening && m_sink
        && (m_sink->state() == QAudio::ActiveState || m_sink->state() == QAudio::IdleState))
        m_ioDevice->appendPcm(std::move(pcm));
}

bool AacPlayer::reopenAudioOutput()
{
    const QScopedValueRollback reopening(m_reopening, true);
    closeAudioOutput();
    if (!openAudioOutput()) {
        closeAudioOutput();
        return false;
    }
    emit signalUpdataFormat(m_format.channelCount(), toAvSampleFormat(m_format.sampleFormat()),
                            m_format.sampleRate());
    return true;
}

bool AacPlayer::openAudioOutput()
{
    const QAudioDevice device = platform::defaultAudioOutput();
    if (device.isNull()) {
        qWarning() << "Cannot initialize audio output: no default audio device";
        return false;
    }
    qInfo() << "Initializing audio output device:" << device.description();
    if (!chooseFormat(device))
        return false;
    logRanges(device);

    m_ioDevice = std::make_unique<AudioIODevice>();
    m_ioDevice->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_sink = std::make_unique<QAudioSink>(device, m_format);
    if (m_sink->isNull()) {
        qWarning() << "Cannot initialize audio output: audio sink is null";
        return false;
    }
    m_sink->setBufferSize(kSinkBufferBytes);
    m_sink->setVolume(1.0);
    m_sink->start(m_ioDevice.get());

    if (m_sink->state() == QAudio::StoppedState || m_sink->error() != QAudio::NoError) {
        qWarning() << "Cannot initialize audio output: state" << m_sink->state() << "error"
                   << m_sink->error();
        return false;
    }
    qInfo() << "Audio output initialized: state" << m_sink->state() << "error" << m_sink->error();
    return true;
}

bool AacPlayer::chooseFormat(const QAudioDevice& device)
{
    if (!device.isFormatSupported(m_format)) {
        qWarning() << "Format not supported by audio device, using preferred format";
        m_format = device.preferredFormat();
        qInfo() << "Audio Format: rate-" << m_format.sampleRate() << "channelCnt-" << m_format.channelCount()
                << "sampleFormat-" << m_format.sampleFormat();
    }
    if (!m_format.isValid())
        qWarning() << "Cannot initialize audio output: invalid audio format";
    return m_format.isValid();
}

void AacPlayer::closeAudioOutput()
{
    // Destroying a sink that still plays can abort inside the sound library.
    if (m_sink && !m_sink->isNull())
        m_sink->stop();
    m_sink.reset();
    m_ioDevice.reset();
}
