/*
 * Steps one handshake through its states: a fresh key pair, the shared secret and the auth keys
 * derived from it, then confirmation. Steps that depend on an earlier one check the state, and
 * accessors check that their value exists, so a call out of order throws instead of reading an
 * empty optional. The base keys have their own lifetime: replacing them drops the handshake, while
 * dropping the handshake leaves them in place.
 */
#include "device/security/secure_channel.h"

#include "device/security/crypto/random.h"
#include "device/security/protocol_errors.h"

SecureChannel::SecureChannel(Random& random)
    : m_random(random)
    , m_baseKeys(bytes(KeySet::kMaterialSize))
{
}

void SecureChannel::setGlobalKey(std::string_view serial, ByteView channelConstant)
{
    setBaseKeys(serial, channelConstant, "GlobalKey");
}

void SecureChannel::setInitKey(std::string_view serial, ByteView seed)
{
    setBaseKeys(serial, seed, "InitKey");
}

void SecureChannel::setBaseKeys(std::string_view serial, ByteView secret, std::string_view info)
{
    // A handshake begun under the old base keys must not carry on under new ones.
    resetAuth();
    m_baseKeys.emplace(KeySet::deriveMaterial(sha256(asBytes(serial)), secret, info));
}

void SecureChannel::resetAuth()
{
    m_ephemeralKey.reset();
    m_peer.reset();
    m_authKeys.reset();
    m_state = State::Idle;
}

void SecureChannel::generateEphemeralKey()
{
    resetAuth();
    m_ephemeralKey = EcKeyPair::generate(*MbedtlsCurve::secp256k1(), m_random);
    m_state = State::KeyOffered;
}

void SecureChannel::deriveAuthKeys(const MbedtlsPoint& peer, std::string_view info, ByteView salt)
{
    requireState(m_state == State::KeyOffered);
    // The secret lives only until this function returns. The ephemeral key stays until resetAuth,
    // so publicKey still answers after the derivation.
    const safe_bytes secret = computeEcdhSecret(*m_ephemeralKey, peer, *PlatformHmacDrbgRandom::instance());
    m_peer = peer;
    setAuthKeys(KeySet::deriveMaterial(salt, secret, info));
}

// Has no state check, so it also works from Idle; peerPublicKey then still throws, and
// confirmedKeys waits for confirm.
void SecureChannel::setAuthKeys(ByteView material)
{
    m_authKeys.emplace(material);
    m_state = State::KeysDerived;
}

void SecureChannel::confirm()
{
    requireState(m_state == State::KeysDerived);
    m_state = State::Confirmed;
}

const MbedtlsPoint& SecureChannel::publicKey() const
{
    requireState(m_ephemeralKey.has_value());
    return m_ephemeralKey->publicKey();
}

const MbedtlsPoint& SecureChannel::peerPublicKey() const
{
    requireState(m_peer.has_value());
    return *m_peer;
}

KeySet& SecureChannel::authKeys()
{
    requireState(m_authKeys.has_value());
    return *m_authKeys;
}

KeySet& SecureChannel::confirmedKeys()
{
    requireState(isConfirmed());
    return authKeys();
}
