#pragma once

#include <QObject>

/// As the application's event filter, holds back every request to quit until the devices have shut down.
class ApplicationQuitCoordinator : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Ends the event loop, if that has been asked for.
    void onShutdownFinished();

signals:
    /// The first request to quit has come; onShutdownFinished() must follow.
    void shutdownRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_quitRequested = false;
};
