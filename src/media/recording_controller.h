#pragma once

#include "media/record_frame_composer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class VideoDecoder;

/// Records the device's screen into MP4 files. GUI thread; the encoding runs on the decoder's thread, which
/// has to end before this object does.
///
/// The encoder gets the current picture about thirty times a second, changed or not, and one at a time:
/// a slow encoder misses beats instead of building a queue.
class RecordingController : public QObject {
    Q_OBJECT

public:
    RecordingController(CaptureSource& source, VideoDecoder& decoder);

    void toggle(bool firstFrameShown);
    void stop();
    void stopSynchronously();

signals:
    void recordingChanged(bool recording);
    void saved(const QString& path);

private:
    enum class RecordingState { Idle, Starting, Recording, Stopping };
    struct Job;
    using ResultHandler = void (RecordingController::*)(bool ok);

    void startWhenIdle();
    bool beginScreenRecording();
    void postToDecoder(std::function<bool(Job&)> work, ResultHandler onResult);
    void onRecordingStartResult(bool ok);
    void recordHeartbeat();
    void onRecordImageResult(bool ok);
    void requestRecordingStop();
    void finalizeRecording(bool ok);
    void resetRecordingState();
    void giveUp();

    CaptureSource& m_source;
    VideoDecoder& m_decoder;
    QElapsedTimer m_toggleClock;
    QTimer m_heartbeat;
    RecordingState m_state = RecordingState::Idle;
    bool m_wanted = false; // the user's last word, which the state may still be catching up with
    bool m_imageInFlight = false;
    std::shared_ptr<Job> m_job; // null while idle
    std::optional<RecordFrameComposer> m_composer;
};
