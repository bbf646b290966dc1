/*
 * Saves a screenshot from the first frame that arrives after the request, or from the picture at
 * hand if none comes within half a second. A request moves from the deferred path to the pending
 * one; `onFrame()` or the timeout, whichever is first, takes it and starts a save on a pool
 * thread. A request made during a save waits until the save ends.
 */
#include "media/screenshot_controller.h"

#include "core/paths.h"
#include "media/capture_files.h"
#include "media/capture_source.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QtConcurrentRun>

#include <utility>

namespace {

constexpr int kDebounceMs = 800;
constexpr int kFrameTimeoutMs = 500;

} // namespace

ScreenshotController::ScreenshotController(CaptureSource& source)
    : m_source(source)
{
    m_frameTimeout.setSingleShot(true);
    m_frameTimeout.setInterval(kFrameTimeoutMs);
    connect(&m_frameTimeout, &QTimer::timeout, this, &ScreenshotController::onScreenshotTimeout);
}

void ScreenshotController::request()
{
    if (m_debounceClock.isValid() && m_debounceClock.elapsed() < kDebounceMs)
        return;
    m_debounceClock.start();

    if (const QString path = makeScreenshotFilePath(screenshotDirectory()); !path.isEmpty()) {
        // There is one slot, so a later request replaces one that is still waiting for a save to
        // end.
        m_deferredPath = path;
        armDeferredScreenshot();
    }
}

void ScreenshotController::reset()
{
    m_deferredPath.clear();
    m_pending.reset();
    m_frameTimeout.stop();
    m_saveInProgress = false;
}

void ScreenshotController::armDeferredScreenshot()
{
    if (m_saveInProgress || m_deferredPath.isEmpty())
        return;
    // The angle is read when the wait for a frame begins, so turning the device after that does
    // not change it.
    m_pending = {std::exchange(m_deferredPath, {}), m_source.rotationAngle()};
    m_frameTimeout.start();
}

// Needs a pending request. Taking it also stops the timer, so that the timeout does not find it
// gone.
ScreenshotController::PendingScreenshot ScreenshotController::takePendingScreenshot()
{
    m_frameTimeout.stop();
    return *std::exchange(m_pending, std::nullopt);
}

void ScreenshotController::onFrame()
{
    if (!m_pending)
        return;
    const auto [path, angle] = takePendingScreenshot();
    if (const QImage image = m_source.screenshotImage(); image.isNull())
        qInfo() << "pending screenshot save failed:" << path;
    else
        dispatchScreenshotSave(image, path, angle);
}

void ScreenshotController::onScreenshotTimeout()
{
    const auto [path, angle] = takePendingScreenshot();
    const QImage image = m_source.screenshotImage();
    if (image.isNull()) {
        qInfo() << "screenshot timed out waiting for next frame and both fallback caches are unavailable:"
                << path;
        return;
    }
    qInfo() << "screenshot timed out waiting for next frame, using"
            << (m_source.isCurrent() ? "last decoded frame" : "last converted video image");
    dispatchScreenshotSave(image, path, angle);
}

void ScreenshotController::dispatchScreenshotSave(const QImage& image, const QString& path, int angle)
{
    m_saveInProgress = true;
    auto* watcher = new QFutureWatcher<bool>(this);
    // Connected before the future is set, so that a save that ends at once is still noticed.
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        onScreenshotSaved(watcher->result(), path);
    });
    watcher->setFuture(QtConcurrent::run(saveRotatedPng, image, path, angle));
}

void ScreenshotController::onScreenshotSaved(bool ok, const QString& path)
{
    // Cleared first, since `armDeferredScreenshot()` does nothing while a save is marked as
    // running.
    m_saveInProgress = false;
    armDeferredScreenshot();
    if (ok)
        emit saved(path);
    else
        qInfo() << "save png failed:" << path;
}
