#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

class CaptureSource;

/// Saves screenshots of the device's screen. GUI thread; the file is written on the thread pool.
///
/// A request takes the next frame, or the last one if the screen stays still. One made while a file is being
/// written waits for that to end.
class ScreenshotController : public QObject {
    Q_OBJECT

public:
    explicit ScreenshotController(CaptureSource& source);

    void request();
    /// Call after each frame has reached the capture source.
    void onFrame();
    /// Forgets requests. A file that is being written is still completed and reported.
    void reset();

signals:
    void saved(const QString& path);

private:
    struct PendingScreenshot {
        QString path;
        int angle;
    };

    void armDeferredScreenshot();
    void onScreenshotTimeout();
    PendingScreenshot takePendingScreenshot();
    void dispatchScreenshotSave(const QImage& image, const QString& path, int angle);
    void onScreenshotSaved(bool ok, const QString& path);

    CaptureSource& m_source;
    QElapsedTimer m_debounceClock;
    QString m_deferredPath;
    std::optional<PendingScreenshot> m_pending;
    QTimer m_frameTimeout;
    bool m_saveInProgress = false;
};
