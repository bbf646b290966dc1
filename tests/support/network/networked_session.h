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

    /// `prepare` may fill the device's settings before the stick arrives.
    explicit NetworkedSession(const QJsonObject& stickSettings = {},
                              const std::function<void(ConfigManager&)>& prepare = {});

    const SimulatedStick& stick() const { return m_session->stick; }
    ConfigManager* config() const { return m_session->config(); }

    /// The stick connects to the server and sends `upload`; then the server sends `download`.
    Exchange exchange(const QByteArray& upload, const QByteArray& download) const;

private:
    NetworkNamespace m_hostNetwork;
    std::optional<RunningSession> m_session;
};
