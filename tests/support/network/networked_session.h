#pragma once

#include "netns/network_namespace.h"
#include "support/session/running_session.h"

/// A running session whose host has a network of its own, with one server in it for the stick to reach.
/// Moves the calling thread there for good. Ask `NetworkNamespace::whyUnavailable` first.
class NetworkedSession {
public:
    struct Exchange {
        QByteArray atServer;
        QByteArray atStick;
        double seconds; ///< From the connection to its end, as the stick saw it.
    };

    explicit NetworkedSession(const QJsonObject& stickSettings = {});

    const SimulatedStick& stick() const { return m_session->stick; }

    /// The stick connects to the server and sends `upload`; then the server sends `download`.
    Exchange exchange(const QByteArray& upload, const QByteArray& download) const;

private:
    NetworkNamespace m_hostNetwork;
    std::optional<RunningSession> m_session;
};
