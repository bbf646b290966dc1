#include "device/link/usb_error.h"

#include <libusb.h>

UsbStatus usbStatusFromLibusb(int result)
{
    switch (result) {
    case LIBUSB_ERROR_TIMEOUT:
        return UsbStatus::TimedOut;
    case LIBUSB_ERROR_PIPE:
        return UsbStatus::Stalled;
    case LIBUSB_ERROR_NO_DEVICE:
        return UsbStatus::Gone;
    case LIBUSB_ERROR_ACCESS:
        return UsbStatus::AccessDenied;
    default:
        return result >= 0 ? UsbStatus::Ok : UsbStatus::Failed;
    }
}

QString describe(UsbStatus status)
{
    switch (status) {
    case UsbStatus::Ok:
        return "success";
    case UsbStatus::TimedOut:
        return "timed out";
    case UsbStatus::Stalled:
        return "endpoint stalled";
    case UsbStatus::Gone:
        return "device is gone";
    case UsbStatus::AccessDenied:
        return "permission denied; install the udev rule 70-tarnix.rules and plug the stick in again";
    case UsbStatus::Failed:
        break;
    }
    return "USB error";
}

UsbError::UsbError(UsbStatus status, const QString& text)
    : std::runtime_error(text.toStdString())
    , m_status(status)
{
}

void throwIfFailed(UsbStatus status, const char* action)
{
    if (status != UsbStatus::Ok)
        throw UsbError(status, QString("%1: %2").arg(action, describe(status)));
}
