#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace platform {

/// Tells when the computer sleeps, wakes or shuts down. The system holds off sleep and shutdown, for a few
/// seconds at most, until the directly connected receivers have returned. Stays silent on a system without
/// a login manager. GUI thread only.
class PowerMonitor : public QObject {
    Q_OBJECT

public:
    explicit PowerMonitor(QObject* parent = nullptr);

signals:
    void aboutToSleep();
    void resumed();
    void aboutToShutDown();

private slots:
    void onPrepareForSleep(bool starting);
    void onPrepareForShutdown(bool starting);

private:
    void requestDelay();
    void releaseDelay();

    QDBusUnixFileDescriptor m_delayLock; ///< The system waits for as long as this is open.
    bool m_delayWanted = false;
};

} // namespace platform
