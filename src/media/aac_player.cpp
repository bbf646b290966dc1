#include "media/aac_player.h"

#include "media/audio_io_device.h"
#include "platform/audio/sound_cancellation.h"
#include "platform/audio/sound_stream.h"

#include <QDebug>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChannelCount = 2;
constexpr qsizetype kSinkBufferBytes = 48 * 1024; // 139 ms of the format above
// A sound server that has just come back may not have its outputs or its default yet. A failed opening is
// therefore tried again after these delays, doubling up to the last.
constexpr std::chrono::milliseconds kFirstRetryDelay{500};
constexpr std::chrono::milliseconds kLastRetryDelay{4000};
// An output that the server ends sooner than this after it opened is opened again later each time.
constexpr std::chrono::milliseconds kSteadyPlay{10000};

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

void logRanges(const platform::SoundDevice& device)
{
    qInfo() << "Audio Device Format:" << device.description;
    qInfo() << "Audio Device Format Support Range: ";
    qInfo() << "    - Rate Range: " << device.minimumSampleRate << "~" << device.maximumSampleRate;
    qInfo() << "    - Channal Count: " << device.minimumChannelCount << "~" << device.maximumChannelCount;
    qInfo() << "    - Sample Format: " << device.supportedSampleFormats;
}

} // namespace

AacPlayer::AacPlayer(QObject* parent)
    : QObject(parent)
    , m_cancellation(std::make_shared<platform::SoundCancellation>())
    , m_retryTimer(this) // moves with the player to its thread
    , m_lossDelay(kFirstRetryDelay)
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
    m_initialized = false;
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

void AacPlayer::cancelWaits()
{
    m_cancellation->cancel();
}

void AacPlayer::playPcm(QSharedPointer<QByteArray> pcm)
{
    if (!m_reopening && m_output && m_output->isRunning())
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
    // The output's own connection finds the default, as the server has it now.
    m_output
        = std::make_unique<platform::SoundStream>(platform::SoundStream::Direction::Playback, m_cancellation);
    if (!m_output->open()) {
        qWarning() << "Cannot initialize audio output: no default audio device:" << m_output->errorString();
        return false;
    }
    const platform::SoundDevice& device = m_output->device();
    qInfo() << "Initializing audio output device:" << device.description;
    if (!chooseFormat(device))
        return false;
    logRanges(device);

    m_ioDevice = std::make_unique<AudioIODevice>();
    m_ioDevice->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!m_output->start(m_format, m_ioDevice.get(), kSinkBufferBytes)) {
        qWarning() << "Cannot initialize audio output:" << m_output->errorString();
        return false;
    }
    connect(m_output.get(), &platform::SoundStream::lost, this, &AacPlayer::onOutputLost);
    m_playing.start();
    qInfo() << "Audio output initialized";
    return true;
}

// The server ends a stream when it goes, and also when it is told to while it and the output stay.
void AacPlayer::onOutputLost()
{
    qWarning() << "Audio output lost:" << m_output->errorString();
    m_output.release()->deleteLater(); // it is telling us so just now
    closeAudioOutput();
    // A server that ends each output at once is asked less and less often, and then only when the output
    // changes.
    m_lossDelay = m_playing.hasExpired(kSteadyPlay.count()) ? kFirstRetryDelay
                                                            : std::min(m_lossDelay * 2, kLastRetryDelay);
    m_retryTimer.start(m_lossDelay);
}

bool AacPlayer::chooseFormat(const platform::SoundDevice& device)
{
    if (!device.supports(m_format)) {
        qWarning() << "Format not supported by audio device, using preferred format";
        m_format = device.preferredFormat;
        qInfo() << "Audio Format: rate-" << m_format.sampleRate() << "channelCnt-" << m_format.channelCount()
                << "sampleFormat-" << m_format.sampleFormat();
    }
    if (!m_format.isValid())
        qWarning() << "Cannot initialize audio output: invalid audio format";
    return m_format.isValid();
}

void AacPlayer::closeAudioOutput()
{
    m_output.reset(); // before the sound that it reads
    m_ioDevice.reset();
}
