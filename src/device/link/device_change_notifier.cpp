#include "device/link/device_change_notifier.h"

#include "device/link/usb_error.h"

#include <libusb.h>

namespace {

int LIBUSB_CALL onHotplug(libusb_context*, libusb_device*, libusb_hotplug_event event, void* data)
{
    auto* notifier = static_cast<DeviceChangeNotifier*>(data);
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)
        emit notifier->deviceArrived();
    else
        emit notifier->deviceRemoved();
    return 0; // Stay registered.
}

} // namespace

DeviceChangeNotifier::DeviceChangeNotifier(UsbContext context, const QList<UsbId>& ids)
    : m_context(std::move(context))
{
    for (const UsbId id : ids)
        watch(id);
    m_eventThread = std::jthread([this](const std::stop_token& stop) { handleEvents(stop); });
}

DeviceChangeNotifier::~DeviceChangeNotifier()
{
    for (const int callback : m_callbacks)
        libusb_hotplug_deregister_callback(m_context.native(), callback);
    m_eventThread.request_stop();
    libusb_interrupt_event_handler(m_context.native());
    m_eventThread.join();

    // A thread that waits for a transfer handles events too, and may still be inside the callback.
    libusb_interrupt_event_handler(m_context.native());
    libusb_lock_events(m_context.native());
    libusb_unlock_events(m_context.native());
}

void DeviceChangeNotifier::watch(UsbId id)
{
    libusb_hotplug_callback_handle callback = 0;
    const UsbStatus status = usbStatusFromLibusb(libusb_hotplug_register_callback(
        m_context.native(), LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
        LIBUSB_HOTPLUG_NO_FLAGS, id.vendor, id.product, LIBUSB_HOTPLUG_MATCH_ANY, onHotplug, this,
        &callback));
    if (status == UsbStatus::Ok)
        m_callbacks.push_back(callback);
    else
        qWarning("Cannot watch for USB devices: %s", qPrintable(describe(status)));
}

void DeviceChangeNotifier::handleEvents(const std::stop_token& stop)
{
    while (!stop.stop_requested()) {
        // A thread that waits for a transfer can swallow the interruption, so this wait has an end too.
        timeval patience{.tv_sec = 1, .tv_usec = 0};
        libusb_handle_events_timeout_completed(m_context.native(), &patience, nullptr);
    }
}
