/*
 * Creates key pairs from a private scalar and uses them for DER export, ECDSA signatures and ECDH.
 * Generated and parsed keys both pass through the public constructor, which computes the public
 * point, so the two halves belong together. Signing and verifying share one raw layout, r then s
 * at fixed width.
 */
#include "device/security/crypto/ec_key_pair.h"

#include "device/security/crypto/mbedtls_exception.h"
#include "device/security/crypto/random.h"
#include "device/security/streams/memory_output_stream.h"

#include <mbedtls/ecdh.h>
#include <mbedtls/ecdsa.h>
#include <mbedtls/pk.h>

namespace {

using PkContext = MbedtlsContext<mbedtls_pk_context, mbedtls_pk_init, mbedtls_pk_free>;
using DerWriter = int (*)(mbedtls_pk_context*, unsigned char*, size_t);

safe_bytes writeDer(const EcKeyPair& pair, DerWriter writer)
{
    PkContext context;
    checkMbedtls(mbedtls_pk_setup(context.get(), mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY)));
    // This points into the context, so the copies below fill the context itself and are freed with
    // it.
    mbedtls_ecp_keypair* key = mbedtls_pk_ec(*context.get());
    checkMbedtls(mbedtls_ecp_group_copy(&key->grp, pair.curve().group()));
    checkMbedtls(mbedtls_mpi_copy(&key->d, pair.privateKey().get()));
    checkMbedtls(mbedtls_ecp_copy(&key->Q, pair.publicKey().get()));

    // The library writes backwards from the end of the buffer.
    safe_bytes buffer(10 * pair.curve().fieldSize() + 40);
    const int length = checkMbedtls(writer(context.get(), buffer.data(), buffer.size()));
    // The result is therefore the tail of the buffer. With a 32-byte field the buffer has 360
    // bytes, and a 121-byte structure starts at offset 239.
    return safe_bytes(ByteView(buffer).last(static_cast<size_t>(length)));
}

} // namespace

// The multiplication throws for a scalar outside 1 to order - 1, so no pair exists with such a
// key.
EcKeyPair::EcKeyPair(const MbedtlsCurve& curve, const MbedtlsBignum& privateKey)
    : m_privateKey(privateKey)
    , m_publicKey(privateKey * curve.generator())
{
}

EcKeyPair EcKeyPair::generate(const MbedtlsCurve& curve, Random& random)
{
    MbedtlsBignum privateKey;
    checkMbedtls(mbedtls_ecp_gen_privkey(curve.group(), privateKey.get(), Random::rngCallback, &random));
    return {curve, privateKey};
}

std::optional<EcKeyPair> EcKeyPair::parsePrivateKey(const MbedtlsCurve& curve, ByteView encoded)
{
    PkContext context;
    checkMbedtls(mbedtls_pk_parse_key(context.get(), encoded.data(), encoded.size(), nullptr, 0));
    // The type has to be known before mbedtls_pk_ec, which is meaningful only for an elliptic
    // curve key.
    if (mbedtls_pk_get_type(context.get()) != MBEDTLS_PK_ECKEY)
        return std::nullopt;
    const mbedtls_ecp_keypair* key = mbedtls_pk_ec(*context.get());
    if (key->grp.id != curve.group()->id)
        return std::nullopt;
    // Only the scalar is taken over; a public point in the encoding is ignored and computed anew.
    return EcKeyPair(curve, MbedtlsBignum(key->d));
}

safe_bytes EcKeyPair::privateKeyDer() const
{
    return writeDer(*this, mbedtls_pk_write_key_der);
}

bytes EcKeyPair::publicKeyDer() const
{
    const safe_bytes der = writeDer(*this, mbedtls_pk_write_pubkey_der);
    return {der.begin(), der.end()};
}

bytes EcKeyPair::signDigest(ByteView digest, Random& random) const
{
    MbedtlsBignum r;
    MbedtlsBignum s;
    checkMbedtls(mbedtls_ecdsa_sign(curve().group(), r.get(), s.get(), m_privateKey.get(), digest.data(),
                                    digest.size(), Random::rngCallback, &random));
    MemoryOutputStream signature;
    // Fixed widths let verifySignature split in the middle: an r of 31 bytes gets one leading
    // zero.
    signature.write(r.toBigEndian(curve().fieldSize()));
    signature.write(s.toBigEndian(curve().fieldSize()));
    return signature.take();
}

safe_bytes computeEcdhSecret(const EcKeyPair& own, const MbedtlsPoint& peer, Random& random)
{
    // Curves are equal only if they share a group, so two objects built separately from one id
    // count as different.
    if (own.curve() != peer.curve())
        throw std::invalid_argument("not same curve");
    MbedtlsBignum x;
    checkMbedtls(mbedtls_ecdh_compute_shared(own.curve().group(), x.get(), peer.get(), own.privateKey().get(),
                                             Random::rngCallback, &random));
    return x.toBigEndian(own.curve().fieldSize());
}

bool verifySignature(const MbedtlsPoint& publicKey, ByteView digest, ByteView signature)
{
    const size_t half = publicKey.curve().fieldSize();
    if (signature.size() != 2 * half)
        return false;
    const auto r = MbedtlsBignum::fromBigEndian(signature.first(half));
    const auto s = MbedtlsBignum::fromBigEndian(signature.last(half));
    // Every nonzero code means false, including the one for an r or s that is zero or not below
    // the order.
    return mbedtls_ecdsa_verify(publicKey.curve().group(), digest.data(), digest.size(), publicKey.get(),
                                r.get(), s.get())
           == 0;
}
