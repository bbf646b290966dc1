#pragma once

#include "device/security/crypto/ec_key_pair.h"
#include "device/security/key_set.h"

#include <optional>
#include <string_view>

/// One Diffie-Hellman handshake on secp256k1: the base keys that protect it and the auth keys that it yields.
/// An operation in the wrong state throws `std::logic_error` "invalid state".
class SecureChannel {
public:
    enum class State { Idle = 0, KeyOffered = 1, KeysDerived = 2, Confirmed = 3 };

    /// The base keys are zero until they are set.
    explicit SecureChannel(Random& random);

    void setGlobalKey(std::string_view serial, ByteView channelConstant);
    void setInitKey(std::string_view serial, ByteView seed);

    /// Forgets the handshake and keeps the base keys.
    void resetAuth();
    void generateEphemeralKey();
    void deriveAuthKeys(const MbedtlsPoint& peer, std::string_view info, ByteView salt = {});
    /// Takes auth keys that were agreed elsewhere.
    void setAuthKeys(ByteView material);
    void confirm();

    State state() const { return m_state; }
    bool isConfirmed() const { return m_state == State::Confirmed; }
    const MbedtlsPoint& publicKey() const;
    const MbedtlsPoint& peerPublicKey() const;
    KeySet& baseKeys() { return *m_baseKeys; }
    KeySet& authKeys();
    /// The auth keys, once the stick has proved that it holds them too.
    KeySet& confirmedKeys();

private:
    void setBaseKeys(std::string_view serial, ByteView secret, std::string_view info);

    Random& m_random;
    State m_state = State::Idle;
    std::optional<KeySet> m_baseKeys;
    std::optional<EcKeyPair> m_ephemeralKey;
    std::optional<MbedtlsPoint> m_peer;
    std::optional<KeySet> m_authKeys;
};
