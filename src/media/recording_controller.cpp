/*
 * Carries out a recording as work posted to the decoder's thread, whose results come back to this
 * object's thread and move the state from Idle through Starting, Recording and Stopping to Idle
 * again. `m_wanted` holds what was asked for and `m_state` what has been reached; the handlers for
 * a finished start and stop compare the two and catch up. While recording, a timer sends the
 * composer's picture to the decoder. The file is written under a working name and moved to its
 * final one after a successful stop.
 */
#include "media/recording_controller.h"

#include "core/paths.h"
#include "media/capture_files.h"
#include "media/repeated_log.h"
#include "media/video_decoder.h"

#include <QDebug>
#include <QFile>

namespace {

constexpr int kToggleDebounceMs = 300;
// 1000 / 33 gives 30.3 beats a second, just over the frame rate that the recording is started
// with.
constexpr int kHeartbeatMs = 33;
constexpr int kFramesPerSecond = 30;
constexpr int kRequestLogLimit = 3;
constexpr int kImageLogLimit = 5;

void logRequest(const char* key, const char* message, const char* summary = nullptr)
{
    RepeatedLog::player().report(key, kRequestLogLimit, message, summary);
}

} // namespace

/// One recording. Its functions run on the decoder's thread.
struct RecordingController::Job {
    bool start(const QImage& firstImage)
    {
        if (decoder.startImageRecording(workingPath, firstImage, kFramesPerSecond))
            return true;
        QFile::remove(workingPath);
        result = false;
        return false;
    }

    /// To the decoder a second stop always succeeds, so the first answer is the one that counts.
    bool stop()
    {
        if (!result)
            result = decoder.stopImageRecording();
        return *result;
    }

    VideoDecoder& decoder;
    const QString finalPath;
    const QString workingPath;
    // Empty until the start fails or a stop has run; after that `stop()` returns it without asking
    // the decoder.
    std::optional<bool> result;
};

RecordingController::RecordingController(CaptureSource& source, VideoDecoder& decoder)
    : m_source(source)
    , m_decoder(decoder)
{
    m_heartbeat.setTimerType(Qt::PreciseTimer);
    m_heartbeat.setInterval(kHeartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, &RecordingController::recordHeartbeat);
}

void RecordingController::toggle(bool firstFrameShown)
{
    // An ignored press does not restart the clock: after presses at 0 and 200 ms, one at 350 ms
    // counts.
    if (m_toggleClock.isValid() && m_toggleClock.elapsed() < kToggleDebounceMs) {
        logRequest("screenRecording.toggle.duplicate", "ignore duplicate screen recording toggle");
        return;
    }
    m_toggleClock.start();

    // The wish decides and not the state, so a press while Starting or Stopping reverses the one
    // before and takes effect when that step ends.
    if (m_wanted) {
        stop();
    } else if (firstFrameShown) {
        m_wanted = true;
        startWhenIdle();
    } else {
        logRequest("capture.recording.ignored_no_first_frame",
                   "screen recording start ignored: first video frame is not ready",
                   "screen recording start ignored because first frame is not ready");
        emit recordingChanged(false);
    }
}

void RecordingController::startWhenIdle()
{
    if (m_state == RecordingState::Stopping) {
        logRequest("screenRecording.start.requested_while_stopping",
                   "screen recording start requested while stopping, waiting for stop completion",
                   "screen recording start requested while stopping");
    } else if (m_state != RecordingState::Idle) {
        logRequest("screenRecording.start.ignored_not_idle",
                   "screen recording start request ignored, current state is not idle",
                   "screen recording start request ignored");
    } else if (!beginScreenRecording()) {
        qInfo() << "start screen recording failed";
        // Presses are ignored for 300 ms from the failure, not just from the press that led to it.
        m_toggleClock.start();
        giveUp();
    }
}

bool RecordingController::beginScreenRecording()
{
    const QString finalPath = makeRecordingFilePath(recordingDirectory());
    if (finalPath.isEmpty()) {
        qInfo() << "start screen recording failed: output path is empty";
        return false;
    }
    const QString workingPath = makeRecordingWorkingPath(finalPath);
    if (workingPath.isEmpty()) {
        qInfo() << "start screen recording failed: working path is empty";
        return false;
    }
    if (QFile::exists(workingPath) && !QFile::remove(workingPath)) {
        qInfo() << "start screen recording failed: remove stale working file failed:" << workingPath;
        return false;
    }
    const QImage firstImage = m_composer.emplace(m_source).compose();
    if (firstImage.isNull()) {
        qInfo() << "start screen recording failed: no initial frame and placeholder image alloc failed";
        return false;
    }

    m_job = std::make_shared<Job>(Job{m_decoder, finalPath, workingPath, std::nullopt});
    m_state = RecordingState::Starting;
    postToDecoder([firstImage](Job& job) { return job.start(firstImage); },
                  &RecordingController::onRecordingStartResult);
    qInfo() << "screen recording start requested: final" << finalPath << "working" << workingPath;
    return true;
}

void RecordingController::postToDecoder(std::function<bool(Job&)> work, ResultHandler onResult)
{
    // The lambdas share ownership of the job, so it outlives a reset of `m_job` until its work and
    // result are done with.
    QMetaObject::invokeMethod(&m_decoder, [this, job = m_job, work = std::move(work), onResult] {
        const bool ok = work(*job);
        QMetaObject::invokeMethod(this, [this, job, ok, onResult] {
            if (job == m_job) // else a synchronous stop has finished that recording meanwhile
                (this->*onResult)(ok);
        });
    });
}

void RecordingController::onRecordingStartResult(bool ok)
{
    if (!ok) {
        qInfo() << "start screen recording failed: start decoder image recording failed";
        giveUp();
        return;
    }

    m_state = RecordingState::Recording;
    // A stop came while the start was under way. It could only clear `m_wanted` then, so it is
    // carried out here, before the timer runs or the start is announced.
    if (!m_wanted) {
        requestRecordingStop();
        return;
    }
    m_heartbeat.start();
    qInfo() << "screen recording started: final" << m_job->finalPath << "working" << m_job->workingPath;
    emit recordingChanged(true);
}

void RecordingController::recordHeartbeat()
{
    // If an image takes 50 ms, the beat at 33 ms is dropped and the next picture goes out at 66
    // ms.
    if (m_imageInFlight)
        return;
    m_imageInFlight = true;
    postToDecoder([image = m_composer->compose()](Job& job) { return job.decoder.recordImage(image); },
                  &RecordingController::onRecordImageResult);
}

void RecordingController::onRecordImageResult(bool ok)
{
    m_imageInFlight = false;
    if (ok)
        return;
    RepeatedLog::player().report("screenRecording.cached_frame_record_failed", kImageLogLimit,
                                 "screen recording stopped because cached frame recording failed");
    stop();
}

void RecordingController::stop()
{
    m_wanted = false;
    if (m_state == RecordingState::Starting) {
        logRequest("screenRecording.stop.requested_while_starting",
                   "screen recording stop requested while starting, waiting for start completion",
                   "screen recording stop requested while starting");
    } else if (m_state == RecordingState::Recording) {
        requestRecordingStop();
    }
    emit recordingChanged(false);
}

void RecordingController::requestRecordingStop()
{
    m_heartbeat.stop();
    m_state = RecordingState::Stopping;
    postToDecoder(&Job::stop, &RecordingController::finalizeRecording);
}

void RecordingController::stopSynchronously()
{
    m_wanted = false;
    if (m_state == RecordingState::Idle) {
        emit recordingChanged(false);
        return;
    }
    bool ok = false;
    // Waits behind whatever was posted before, so a start, an image or a stop under way finishes
    // first. If that start failed or that stop has run, `Job::stop()` returns the stored result.
    // The decoder has to live in another thread, since a blocking call into the caller's own
    // thread deadlocks.
    QMetaObject::invokeMethod(
        &m_decoder, [this, &ok] { ok = m_job->stop(); }, Qt::BlockingQueuedConnection);
    finalizeRecording(ok);
}

void RecordingController::finalizeRecording(bool ok)
{
    // Held here because the reset drops `m_job`, and the paths are needed below.
    const std::shared_ptr<const Job> job = m_job;
    resetRecordingState();

    if (!ok)
        qInfo() << "stop screen recording failed:" << job->finalPath;
    if (ok && moveRecordingIntoPlace(job->workingPath, job->finalPath)) {
        qInfo() << "screen recording stopped:" << job->finalPath;
        emit saved(job->finalPath);
    } else {
        qInfo() << "screen recording stopped without finalized file:" << job->finalPath;
    }
    emit recordingChanged(false);

    // True if a recording was asked for again while the stop was running; it starts now, with a
    // new file.
    if (m_wanted)
        startWhenIdle();
}

void RecordingController::resetRecordingState()
{
    m_heartbeat.stop();
    m_state = RecordingState::Idle;
    // The result of an image still on its way belongs to the dropped job and is discarded, so it
    // would not clear this flag, and the next recording would send no images.
    m_imageInFlight = false;
    m_job.reset();
    m_composer.reset();
}

void RecordingController::giveUp()
{
    resetRecordingState();
    // Otherwise the next toggle would be taken for a stop.
    m_wanted = false;
    emit recordingChanged(false);
}
