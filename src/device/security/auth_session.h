#pragma once

#include "core/bytes.h"
#include "core/safe_bytes.h"
#include "device/security/password_type.h"
#include "device/security/stick_state.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AuthProtocol;

/// The conversations of the authentication flow with one stick, without the user's part in them.
/// Any thread: each public operation is one uninterrupted turn on the stick. None throws; failures are
/// logged.
class AuthSession {
public:
    /// Throws `TransportError` when no reply comes.
    using Exchange = std::function<bytes(const bytes&)>;

    enum class Outcome {
        Accepted,
        Refused,   ///< the stick answered, and the key or binding is not the right one
        Failed,    ///< nothing is known about the key or binding
        TooCostly, ///< the stick asks for a hash of the key that this host will not compute
    };

    /// What a factory reset did to the stick.
    enum class Erasure {
        Done,
        NotDone, ///< the stick said that it was not erased, or the request never left
        Unknown, ///< the stick fell silent after the request reached it, so it may have been erased
    };

    struct PasswordRequest {
        PasswordType type = PasswordType::None;
        uint64_t throttle = 0;  ///< the second since the epoch at which a lockout ends
        bool affordable = true; ///< false when the stick asks for a hash that this host will not compute
    };

    struct UnlockAttempt {
        enum Result {
            Booting,
            Refused,   ///< a wrong password, or the stick's answer could not be read
            Postponed, ///< locked out, or the stick now asks for another kind of password
            TooCostly,
            Unanswered, ///< a message or its reply was lost, so the password was not checked
        };
        Result result = Refused;
        PasswordRequest request; ///< what the stick asked for at this attempt
    };

    explicit AuthSession(QString serial);
    ~AuthSession();

    /// What is missing from product.ini; empty when nothing is.
    QString configurationError();
    bool isBound();
    int deviceState() const { return m_deviceState; }

    /// Both also set the stick's clock and read its state, and fail when no state can be read.
    bool authenticateGlobally(const Exchange& exchange);
    Outcome authenticateHost(const Exchange& exchange);

    Outcome proveProductKey(const Exchange& exchange, const safe_bytes& seed);
    /// After `authenticateGlobally`. Reads the state again when it fails, since the key may have expired.
    Outcome proveAddKey(const Exchange& exchange, const safe_bytes& addKey);
    /// After one of the two proofs. A registration that fails leaves no key of its own behind.
    bool addHost(const Exchange& exchange, bool afterInitAuth);
    /// After `proveProductKey`. Done only when the stick says, after the request, that it is erased.
    Erasure clearDevice(const Exchange& exchange);

    /// After `authenticateHost`.
    bool bootByHost(const Exchange& exchange);
    /// No kind of password when the stick gives no answer.
    PasswordRequest queryPassword(const Exchange& exchange);
    /// Asks for the password kind, the salt and the lockout again, since a stick may renew them at each
    /// attempt, and goes on only if the password typed still fits them.
    UnlockAttempt unlockAndBoot(const Exchange& exchange, safe_bytes password);

private:
    AuthProtocol& protocol();
    bool replug(const Exchange& exchange);
    void forgetUnboundHostKey();
    void runHostAuth(const Exchange& exchange);
    void runPasswordQuery(const Exchange& exchange);
    void runPasswordExchange(const Exchange& exchange, safe_bytes password);
    bool bootDevice(const Exchange& exchange, bool byHost);
    void syncRtc(const Exchange& exchange);
    bool refreshDeviceState(const Exchange& exchange);
    uint32_t authProtocolVersion(const Exchange& exchange);

    const QString m_serial;
    std::atomic_int m_deviceState = StickStateUnknown;

    std::mutex m_turn; ///< guards everything below, and the stick's half of the conversation
    std::unique_ptr<AuthProtocol> m_protocol; ///< made on first use, since it needs product.ini
    bool m_hostRefused = false;
    std::optional<uint32_t> m_version;
    PasswordRequest m_passwordRequest;
};
