#pragma once

#include "device/link/usb_command.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>

#include <map>

/// One response on its way to the handler that asked for it.
struct UsbResponse {
    uint32_t sequence = 0;
    uint32_t status = 0;
    /// Header and payload. Null when the response was damaged and has been dropped.
    QSharedPointer<bytes> message;

    bool succeeded() const { return message && status == 0; }
};

/// The signal for one kind of response, so that a response wakes only the thread that wants it.
class UsbCmdRoute : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void responded(const UsbResponse& response);
    /// The header of a response that was registered to be announced has come, and the rest follows.
    void began(uint32_t sequence, uint32_t payloadSize);
};

/// Remembers which request each sequence number belongs to. May be used from any thread.
class UsbCmdRouter : public QObject {
    Q_OBJECT

public:
    UsbCmdRouter();
    ~UsbCmdRouter() override;

    /// A number that no earlier request had, so that a late answer is never taken for a fresh one.
    static uint32_t nextSequence();

    const UsbCmdRoute* route(CmdRespType type);
    /// A continuous registration outlives each response. An announced one is also reported by `began`.
    uint32_t registerRequest(CmdRespType type, bool continuous, bool announced = false);
    void unregisterRequest(uint32_t sequence);
    void clearRegistrations();
    void clearContinuousRegistrations();

    std::optional<CmdRespType> registeredType(uint32_t sequence) const;
    /// Emits `began` if the request was registered to be announced.
    void announce(const UsbCommand::ResponseHeader& header);
    /// False if nobody waits for this response.
    bool dispatch(const UsbResponse& response);

private:
    struct Registration {
        CmdRespType type;
        bool continuous;
        bool announced;
    };

    mutable QMutex m_mutex; ///< Guards both containers.
    QHash<uint32_t, Registration> m_registrations;
    std::map<CmdRespType, UsbCmdRoute> m_routes;
};
