#pragma once

#include "bus/bus.h"

#include <QSocketNotifier>

#include <functional>
#include <memory>

/// The stick's presence on the bus, from one enumeration until it is pulled.
class Port {
public:
    struct Identity {
        uint16_t vendorId;
        uint16_t productId;
        uint8_t speed;
        bus::Function function;
        QByteArray serial;
    };

    /// `onClaimed` gets the bulk endpoints each time a host claims the interface.
    Port(const Identity& identity, std::function<void(bus::Fd)> onClaimed);
    ~Port();
    Q_DISABLE_COPY_MOVE(Port)

    /// Shows the device to hosts, once its record is as it should be.
    void announce();
    bus::DeviceRecord& record() const { return *m_record; }

private:
    std::filesystem::path file(const char* extension) const;

    const uint32_t m_enumeration;
    bus::Fd m_listener;
    bus::Fd m_recordFile;
    bus::DeviceRecord* m_record = nullptr;
    QSocketNotifier m_claims{QSocketNotifier::Read};
};
