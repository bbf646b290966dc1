#pragma once

#include "core/bytes.h"
#include "device/link/usb_handle.h"

#include <QMutex>
#include <QObject>
#include <QSharedPointer>

#include <atomic>

/// One opened stick. Shared between threads: every operation may be called from any of them.
class UsbIo : public QObject {
    Q_OBJECT

public:
    using Timeout = UsbHandle::Timeout;
    static constexpr Timeout kExchangeTimeout{5000};
    static constexpr Timeout kWriteTimeout{2000};

    /// One read from the response endpoint.
    struct ResponsePiece : UsbTransfer {
        bool endsResponse = false;
    };

    /// Throws `UsbError`, or `std::invalid_argument` for a serial that could not name a file.
    /// The object belongs to no thread, so whoever holds it last may destroy it.
    static QSharedPointer<UsbIo> open(const UsbDevice& device);

    QString serial() const { return m_serial; }
    DeviceKind kind() const { return m_handle.kind(); }
    QString kindName() const;
    /// 0 not reported, 1 low, 2 full, 3 high, 4 and 5 super speed.
    int deviceSpeed() const { return m_handle.speed(); }

    QString getSN() const;
    QString getSKU() const;
    void setSN(const QString& sn);
    void setSKU(const QString& sku);
    bool isNormalShutdown() const { return m_normalShutdown; }
    /// False while the stick is applying an update of its operating system.
    bool isNormalBoot() const { return m_normalBoot; }

    /// Mass-storage mode: sends one secure-channel message and fetches the reply. Throws `UsbError`.
    bytes exchange(const bytes& message, Timeout timeout = kExchangeTimeout);

    /// OS mode: sends one whole request.
    UsbStatus writeRequest(std::span<const uint8_t> packet);
    /// As `writeRequest`, but sends nothing and answers nullopt while another thread writes or exchanges.
    std::optional<UsbStatus> writeRequestUnlessBusy(std::span<const uint8_t> packet);
    void setWriteTimeout(Timeout timeout) { m_writeTimeout = timeout; }
    /// OS mode. The size of `buffer` must be a multiple of `kUsbPacketMultiple`.
    ResponsePiece readResponse(std::span<uint8_t> buffer, Timeout timeout);
    /// OS mode.
    std::optional<uint8_t> readStatusByte(Timeout timeout);

    /// True once a transfer has found the device gone.
    bool isInvalidated() const { return m_invalidated; }

signals:
    /// Emitted once, on the thread of the transfer that found the device gone.
    void handleInvalidated();

private:
    explicit UsbIo(const UsbDevice& device);
    void readVendorPages();
    /// With the exchange held.
    UsbStatus writeLocked(std::span<const uint8_t> packet);
    UsbStatus endOpenTransfer();
    void invalidate();

    std::atomic_bool m_invalidated = false;
    UsbHandle m_handle;
    QString m_serial;
    bool m_normalShutdown = true;
    bool m_normalBoot = true;

    mutable QMutex m_identityMutex; ///< Guards the two texts.
    QString m_sn;
    QString m_sku;

    std::atomic<Timeout> m_writeTimeout = kWriteTimeout;
    QRecursiveMutex m_exchangeMutex; ///< Held for a whole exchange or request; guards the flag.
    bool m_transferOpen = false;     ///< The stick has not yet seen the short packet that ends a request.
};

/// A read of a multiple of this size never cuts a USB packet, at any speed.
constexpr size_t kUsbPacketMultiple = 1024;
