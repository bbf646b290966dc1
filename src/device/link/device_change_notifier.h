#pragma once

#include "device/link/usb_context.h"

#include <QObject>

#include <thread>

/// Tells when a device with one of the given ids comes or goes. The signals are emitted on whichever
/// thread handles the USB library's events, so connect them queued.
class DeviceChangeNotifier : public QObject {
    Q_OBJECT

public:
    DeviceChangeNotifier(UsbContext context, const QList<UsbId>& ids);
    ~DeviceChangeNotifier() override;

signals:
    void deviceArrived();
    void deviceRemoved();

private:
    void watch(UsbId id);
    void handleEvents(const std::stop_token& stop);

    UsbContext m_context;
    std::vector<int> m_callbacks;
    std::jthread m_eventThread;
};
