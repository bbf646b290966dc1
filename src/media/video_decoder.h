#pragma once

#include "media/h264_input_queue.h"

#include <QImage>
#include <QMutex>
#include <QObject>

#include <memory>
#include <vector>

class DecodeContext;
class RecordingContext;
struct AVFrame;
Q_MOC_INCLUDE("media/ffmpeg.h")

/// Turns the device's H.264 screen stream into frames, and writes screen recordings.
///
/// Lives on the player widget's decoder thread. Input may come from any thread: it is only queued there.
class VideoDecoder : public QObject {
    Q_OBJECT

public:
    explicit VideoDecoder(QObject* parent = nullptr);
    ~VideoDecoder() override;

    /// Feeds the decoder from a `(QSharedPointer<bytes>, int offset)` signal, on the thread that emits it.
    /// Unlike a direct connection to `onH264FrameReady`, this is safe against the decoder being destroyed
    /// while that thread is delivering a packet.
    template <typename Sender, typename Signal>
    QMetaObject::Connection connectInput(const Sender* sender, Signal signal)
    {
        const auto push = [queue = m_queue](QSharedPointer<bytes> data, int offset) {
            queue->push(std::move(data), offset);
        };
        const QMutexLocker lock(&m_inputsMutex);
        std::erase_if(m_inputs, [](const QMetaObject::Connection& input) { return !input; }); // senders gone
        return m_inputs.emplace_back(connect(sender, signal, this, push, Qt::DirectConnection));
    }

    /// Discards queued input and accepts no more. Any thread.
    void closeInput();

    /// Decodes one input on the calling thread. True when all of it was decoded.
    bool decodeH264Data(const uint8_t* data, size_t size);

public slots:
    void onH264FrameReady(QSharedPointer<bytes> h264Data, int offset);
    /// Forgets the queue and the codec's state, so that the next input starts afresh.
    void resetForNewStream();

    /// Abandons a recording in progress and begins a new one with `firstImage`.
    bool startImageRecording(const QString& filePath, const QImage& firstImage, int fps);
    bool recordImage(const QImage& image);
    /// Completes the file. Also true when there was no recording.
    bool stopImageRecording();

signals:
    /// Emitted on the decoder's thread. The one receiver owns the frame.
    void sigDecodedVideoFrameReady(AVFrame* frame);

private:
    void decodePending();

    const std::shared_ptr<H264InputQueue> m_queue;

    // Qt frees a functor at once when its receiver is destroyed, even while another thread is calling
    // it; a disconnection waits for the call. So the destructor disconnects these first.
    QMutex m_inputsMutex;
    std::vector<QMetaObject::Connection> m_inputs; ///< Guarded by m_inputsMutex.

    QMutex m_codecMutex;
    std::unique_ptr<DecodeContext> m_decode;

    QMutex m_recordingMutex;
    std::unique_ptr<RecordingContext> m_recording;
};
