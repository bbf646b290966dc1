/*
 * Plays PCM through an output stream that can be lost and reopened. `playPcm` limits the bytes in
 * flight and posts them to the player's thread, where `queuePcm` hands them to the device that the
 * stream reads from. Opening runs through the retry object, and each success gets a new number and
 * announces its format, so that the sound can be converted to match. Sound posted under an older
 * number is discarded.
 */
#include "media/aac_player.h"

#include "media/audio_io_device.h"
#include "platform/audio/sound_cancellation.h"
#include "platform/audio/sound_stream.h"

#include <QDebug>
#include <QScopedValueRollback>

#include <utility>

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChannelCount = 2;
constexpr qsizetype kSinkBufferBytes = 48 * 1024; // 139 ms of the format above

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
        // The decoder takes this for an invalid output format and emits no sound.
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
    , m_retry(
          QStringLiteral("Audio output"), [this] { return reopenAudioOutput(); },
          this) // moves with the player to its thread
{
    m_format.setSampleRate(kSampleRate);
    m_format.setChannelCount(kChannelCount);
    m_format.setSampleFormat(QAudioFormat::Float);
}

AacPlayer::~AacPlayer()
{
    // First, so that `reinitializeAudioOutput()` does nothing from here on. The retry stops before
    // the output closes, or it could open another.
    m_initialized = false;
    m_retry.stop();
    closeAudioOutput();
}

void AacPlayer::initialize()
{
    // Only the first call starts the output and emits the signal.
    if (std::exchange(m_initialized, true))
        return;
    m_retry.start();
    emit signalInitFinish();
}

void AacPlayer::reinitializeAudioOutput()
{
    if (m_initialized && !m_reopening)
        m_retry.start();
}

void AacPlayer::cancelWaits()
{
    // Every stream that `openAudioOutput()` creates is given this same object, so the call needs
    // no access to the current stream.
    m_cancellation->cancel();
}

void AacPlayer::playPcm(QSharedPointer<QByteArray> pcm)
{
    if (!pcm || pcm->isEmpty())
        return;
    const qint64 size = pcm->size();
    // The bytes are reserved first and given back if they do not fit. Adding and testing in one
    // atomic step keeps two callers from both taking the last free space.
    if (m_pcmOnTheWay.fetch_add(size) + size > AudioIODevice::kCapacityBytes) {
        m_pcmOnTheWay -= size;
        return;
    }
    // The output's number is read now, not when the call runs, and so tells for which output the
    // sound was posted.
    QMetaObject::invokeMethod(
        this, [this, pcm = std::move(pcm), output = m_outputsOpened.load()] { queuePcm(pcm, output); },
        Qt::QueuedConnection);
}

void AacPlayer::queuePcm(const QSharedPointer<QByteArray>& pcm, quint64 output)
{
    // Released before the checks, because sound that is dropped below has left the event queue
    // too.
    m_pcmOnTheWay -= pcm->size();
    // While reopening, the stream may exist before `m_ioDevice` does, so `m_reopening` is tested
    // before either is used.
    if (output == m_outputsOpened && !m_reopening && m_output && m_output->isRunning())
        m_ioDevice->appendPcm(pcm);
}

std::optional<QString> AacPlayer::reopenAudioOutput()
{
    const QScopedValueRollback reopening(m_reopening, true);
    closeAudioOutput();
    if (std::optional<QString> failure = openAudioOutput()) {
        // A failed attempt can leave a stream or its device behind, for example when the format is
        // refused after the stream was opened.
        closeAudioOutput();
        return failure;
    }
    // Raised before the signal, so that sound converted in answer to it already carries the new
    // number.
    ++m_outputsOpened;
    emit signalUpdataFormat(m_format.channelCount(), toAvSampleFormat(m_format.sampleFormat()),
                            m_format.sampleRate());
    return std::nullopt;
}

std::optional<QString> AacPlayer::openAudioOutput()
{
    // Reads the error from `m_output`, so it may be called only once the stream exists and before
    // it is closed.
    const auto failure = [this] { return "Cannot initialize audio output: " + m_output->errorString(); };
    // The output's own connection finds the default, as the server has it now.
    m_output
        = std::make_unique<platform::SoundStream>(platform::SoundStream::Direction::Playback, m_cancellation);
    if (!m_output->open())
        return failure();
    const platform::SoundDevice& device = m_output->device();
    qInfo() << "Initializing audio output device:" << device.description;
    if (!chooseFormat(device))
        return QStringLiteral("Cannot initialize audio output: invalid audio format");
    logRanges(device);

    m_ioDevice = std::make_unique<AudioIODevice>();
    // Unbuffered, so that `QIODevice` does not read ahead into a buffer of its own and add delay.
    m_ioDevice->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!m_output->start(m_format, m_ioDevice.get(), kSinkBufferBytes))
        return failure();
    // Connected only after a successful start: failures until then are reported by the return
    // value alone.
    connect(m_output.get(), &platform::SoundStream::lost, this, &AacPlayer::onOutputLost);
    qInfo() << "Audio output initialized";
    return std::nullopt;
}

// The server ends a stream when it goes, and also when it is told to while it and the output stay.
void AacPlayer::onOutputLost()
{
    qWarning() << "Audio output lost:" << m_output->errorString();
    // With `m_output` now empty, the close below frees just the sound device.
    m_output.release()->deleteLater(); // it is telling us so just now
    closeAudioOutput();
    m_retry.lost();
}

bool AacPlayer::chooseFormat(const platform::SoundDevice& device)
{
    if (!device.supports(m_format)) {
        qWarning() << "Format not supported by audio device, using preferred format";
        // The replacement stays. A later reopening tries this format first, not the one set in the
        // constructor.
        m_format = device.preferredFormat;
        qInfo() << "Audio Format: rate-" << m_format.sampleRate() << "channelCnt-" << m_format.channelCount()
                << "sampleFormat-" << m_format.sampleFormat();
    }
    return m_format.isValid();
}

void AacPlayer::closeAudioOutput()
{
    m_output.reset(); // before the sound that it reads
    m_ioDevice.reset();
}
