#pragma once

#include "core/bytes.h"
#include "core/safe_bytes.h"
#include "device/security/crypto/mbedtls_bignum.h"
#include "device/security/crypto/mbedtls_curve.h"

#include <optional>

class Random;

/// The length of an ECDSA signature on either of our curves: r, then s, without DER wrapping.
constexpr size_t kSignatureSize = 64;

/// A private scalar and its public point.
class EcKeyPair {
public:
    EcKeyPair(const MbedtlsCurve& curve, const MbedtlsBignum& privateKey);
    static EcKeyPair generate(const MbedtlsCurve& curve, Random& random);

    /// Reads a private key in DER, or in PEM with a closing zero byte. Empty for a sound key of another
    /// algorithm or curve; `MbedtlsException` for anything else.
    static std::optional<EcKeyPair> parsePrivateKey(const MbedtlsCurve& curve, ByteView encoded);
    /// The SEC1 ECPrivateKey structure.
    safe_bytes privateKeyDer() const;
    /// The SubjectPublicKeyInfo structure.
    bytes publicKeyDer() const;

    bytes signDigest(ByteView digest, Random& random) const;

    const MbedtlsCurve& curve() const { return m_publicKey.curve(); }
    const MbedtlsBignum& privateKey() const { return m_privateKey; }
    const MbedtlsPoint& publicKey() const { return m_publicKey; }

private:
    MbedtlsBignum m_privateKey;
    MbedtlsPoint m_publicKey;
};

/// The X coordinate of the shared point, big-endian and as long as the curve's field.
safe_bytes computeEcdhSecret(const EcKeyPair& own, const MbedtlsPoint& peer, Random& random);

bool verifySignature(const MbedtlsPoint& publicKey, ByteView digest, ByteView signature);
