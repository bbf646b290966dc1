/*
 * Decodes queued packets one at a time and hands the frames out by signal; separately, it encodes
 * images into a recording. The queue's callback posts `decodePending` to the decoder's thread, and
 * each packet taken posts the next call until the queue is empty. The codec and the recording have
 * a mutex each, so neither kind of work blocks the other.
 */
#include "media/video_decoder.h"

#include "media/decode_context.h"
#include "media/recording_context.h"
#include "media/repeated_log.h"

#include <limits>
#include <utility>

namespace {

constexpr int kBadInputLogLimit = 3;

} // namespace

VideoDecoder::VideoDecoder(QObject* parent)
    : QObject(parent)
    , m_queue(std::make_shared<H264InputQueue>([this] {
        return QMetaObject::invokeMethod(this, &VideoDecoder::decodePending, Qt::QueuedConnection);
    }))
{
}

VideoDecoder::~VideoDecoder()
{
    {
        const QMutexLocker lock(&m_inputsMutex);
        for (const QMetaObject::Connection& input : m_inputs)
            disconnect(input);
    }
    closeInput();
    stopImageRecording();
}

void VideoDecoder::closeInput()
{
    m_queue->close();
}

void VideoDecoder::onH264FrameReady(QSharedPointer<bytes> h264Data, int offset)
{
    m_queue->push(std::move(h264Data), offset);
}

void VideoDecoder::resetForNewStream()
{
    m_queue->reset();
    const QMutexLocker lock(&m_codecMutex);
    // The next input finds no context and opens a new one.
    m_decode.reset();
}

void VideoDecoder::decodePending()
{
    const std::optional<QueuedH264Packet> input = m_queue->take();
    if (!input)
        return;
    // With 100 bytes and an offset of 4, the decoder gets the last 96. The result is not looked
    // at: a packet that fails does not keep the next from being tried.
    decodeH264Data(input->data->data() + input->offset, input->data->size() - input->offset);

    // Going through the event loop lets a reset or a recording call in, however fast the input comes.
    QMetaObject::invokeMethod(this, &VideoDecoder::decodePending, Qt::QueuedConnection);
}

bool VideoDecoder::decodeH264Data(const uint8_t* data, size_t size)
{
    if (!data || size == 0) {
        RepeatedLog::decoder().report("decode.input.empty", kBadInputLogLimit,
                                      "decodeH264Data() ==> received empty input",
                                      "decodeH264Data received empty input");
        return false;
    }
    // The length is passed on as an `int`, so a larger one would not survive the cast below.
    if (size > size_t(std::numeric_limits<int>::max())) {
        RepeatedLog::decoder().report("decode.input.too_large", kBadInputLogLimit,
                                      "decodeH264Data() ==> input is too large for one call",
                                      "decodeH264Data input too large");
        return false;
    }

    const QMutexLocker lock(&m_codecMutex);
    // Opened on first use. If that fails the pointer stays null, this call returns false and the
    // next input tries again.
    if (!m_decode)
        m_decode = DecodeContext::open(
            [this](FramePtr frame) { emit sigDecodedVideoFrameReady(frame.release()); });
    return m_decode && m_decode->decode(data, int(size));
}

bool VideoDecoder::startImageRecording(const QString& filePath, const QImage& firstImage, int fps)
{
    const QMutexLocker lock(&m_recordingMutex);
    // Comes before the checks, so even a rejected call ends the recording in progress.
    m_recording.reset();
    if (filePath.isEmpty() || firstImage.isNull() || fps <= 0)
        return false;

    std::unique_ptr<RecordingContext> recording = RecordingContext::open(filePath, firstImage.size(), fps);
    if (!recording || !recording->encodeImage(firstImage))
        return false;
    // Kept only once the first image is encoded; after a failure `recordImage` finds no recording
    // and returns false.
    m_recording = std::move(recording);
    return true;
}

bool VideoDecoder::recordImage(const QImage& image)
{
    const QMutexLocker lock(&m_recordingMutex);
    return m_recording && m_recording->encodeImage(image);
}

bool VideoDecoder::stopImageRecording()
{
    const QMutexLocker lock(&m_recordingMutex);
    // Moved out first, so that the recording is over for `recordImage` even if finishing it fails.
    const std::unique_ptr<RecordingContext> recording = std::move(m_recording);
    return !recording || recording->finish();
}
