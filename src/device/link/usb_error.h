#pragma once

#include <QString>

#include <stdexcept>

/// The outcome of one USB operation, reduced to what a caller can act on.
enum class UsbStatus { Ok, TimedOut, Stalled, Gone, AccessDenied, Failed };

UsbStatus usbStatusFromLibusb(int result);
QString describe(UsbStatus status);

/// The link failed. This never says anything about what the stick thinks of a message.
class UsbError : public std::runtime_error {
public:
    UsbError(UsbStatus status, const QString& text);

    UsbStatus status() const { return m_status; }

private:
    UsbStatus m_status;
};

/// Throws `UsbError` with "`action`: reason" unless `status` is `Ok`.
void throwIfFailed(UsbStatus status, const char* action);
