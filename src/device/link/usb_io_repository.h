#pragma once

#include "device/link/usb_io.h"

#include <QThreadPool>
#include <QTimer>

#include <map>

class DeviceChangeNotifier;

/// The ids that product.ini gives the stick. What is missing or malformed there is logged.
QList<UsbId> productUsbIds();

/// How long after an event the bus is scanned.
struct RescanDelays {
    std::chrono::milliseconds arrival{1500}; ///< Also for the first scan, and after a wake.
    std::chrono::milliseconds removal{300};
    std::chrono::milliseconds failedOpen{1000};
};

/// Keeps one `UsbIo` for each attached stick and tells its subclass when they come and go.
/// Lives on the GUI thread, where the hooks run; they may open dialogs. Sticks are opened on a thread
/// of their own, so that one that does not answer cannot freeze the windows.
class UsbIoRepository : public QObject {
    Q_OBJECT

public:
    /// Watches for the ids that product.ini names, from now on.
    explicit UsbIoRepository(QObject* parent = nullptr);
    explicit UsbIoRepository(QList<UsbId> ids, QObject* parent = nullptr);
    ~UsbIoRepository() override;

    /// Finds the sticks that were attached before the program started; `quiet` goes to their hook.
    void scheduleFirstScan(bool quiet);
    void requestRescan();
    /// Until `resumeScans`, a scan that falls due waits; then it runs.
    void holdScans();
    void resumeScans();
    void startHotplugMonitoring();
    /// Reports every stick as removed. None arrives until monitoring is started again.
    void stopHotplugMonitoring();

    void setRescanDelays(const RescanDelays& delays) { m_delays = delays; }

protected:
    virtual void onUsbIoAdded(QSharedPointer<UsbIo> usbIo, bool quiet);
    virtual void onUsbIoRemoved(QSharedPointer<UsbIo> usbIo);

private:
    /// An attached stick: being opened, open, refused for good, or waiting for another try.
    struct Entry {
        QSharedPointer<UsbIo> usbIo;
        quint64 scan = 0; ///< The scan that last began to open it.
        bool shouldOpen = true;
        QString lastFailure;
    };
    struct OpenResult {
        QSharedPointer<UsbIo> usbIo;
        QString failure;
        bool worthRetrying = false;
    };

    static OpenResult tryOpen(const UsbDevice& device);
    void scheduleScan(std::chrono::milliseconds delay);
    void scan();
    std::vector<QSharedPointer<UsbIo>> forgetAllBut(const std::vector<UsbDevice>& attached);
    void beginOpen(const UsbDevice& device, bool quiet);
    void finishOpen(UsbLocation location, quint64 scan, const OpenResult& result, bool quiet);

    QList<UsbId> m_ids;
    RescanDelays m_delays;
    std::optional<UsbContext> m_context;
    std::unique_ptr<DeviceChangeNotifier> m_notifier;
    std::map<UsbLocation, Entry> m_entries;
    quint64 m_scans = 0;
    bool m_nextScanIsQuiet = false;
    bool m_scansHeld = false;
    bool m_scanWaits = false;
    QTimer m_scanTimer{this};
    QThreadPool m_opener;
};
