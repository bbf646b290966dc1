#pragma once

#include "device/security/key_set.h"
#include "device/security/password_type.h"
#include "device/security/spake2_plus_context.h"

#include <optional>
#include <string_view>

struct ChannelConstants;

/// Proves a password to one stick without sending it, and yields keys for the messages that follow.
/// A run is `reset`, `setParameters`, `bindPassword`, `start`, `processPeerShare`, `confirmation` and
/// `verifyConfirmation`; out of that order they throw `std::logic_error` "invalid state".
class PasswordExchange {
public:
    using State = Spake2PlusContext::State;

    PasswordExchange(std::string_view serial, const ChannelConstants& constants, Random& random);

    /// Keeps only the password type.
    void reset();
    /// `throttle` is the second since the epoch until which the stick refuses attempts, or 0.
    void setParameters(PasswordType type, ByteView scryptBlock, uint64_t throttle = 0);
    /// `password` begins with the byte of its type.
    void bindPassword(ByteView password);
    MbedtlsPoint start();
    void processPeerShare(const MbedtlsPoint& Y);
    const safe_bytes& confirmation() const { return m_spake.confirmation(); }
    /// A wrong password throws nothing: `isConfirmed` tells.
    void verifyConfirmation(ByteView value);

    State state() const { return m_spake.state(); }
    bool isConfirmed() const { return state() == State::Confirmed; }
    KeySet& sharedKeys();

    const Spake2PlusContext::ScryptParameters& scryptParameters() const { return m_spake.parameters(); }
    PasswordType passwordType() const { return m_passwordType; }
    uint64_t passwordThrottle() const { return m_passwordThrottle; }
    const safe_bytes& passwordToken() const { return m_passwordToken; }
    const safe_bytes& subKey() const { return m_subKey; }
    /// The token times the stick's Y, which proves the token without showing it.
    const MbedtlsPoint& tokenPoint() const;

private:
    void wipeSecrets();

    Random& m_random;
    const Spake2PlusContext::Setup m_setup;
    Spake2PlusContext m_spake;
    PasswordType m_passwordType = PasswordType::None;
    uint64_t m_passwordThrottle = 0;
    safe_bytes m_passwordToken;
    safe_bytes m_subKey;
    std::optional<MbedtlsPoint> m_tokenPoint;
    std::optional<KeySet> m_sharedKeys;
};

/// The password as it is hashed: the byte of its type, then its own bytes.
safe_bytes withTypePrefix(PasswordType type, ByteView password);
