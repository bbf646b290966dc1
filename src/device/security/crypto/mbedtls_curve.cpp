/*
 * Decodes, encodes and combines points of elliptic curves. A curve is a handle to a shared group,
 * and each point holds such a handle, so the group lives as long as any point that uses it.
 * Compressed input is first expanded and then takes the same checked path as uncompressed input.
 * Sums go through plusMultiple, and products draw blinding values from the process-wide generator.
 */
#include "device/security/crypto/mbedtls_curve.h"

#include "device/security/crypto/mbedtls_exception.h"
#include "device/security/crypto/random.h"
#include "device/security/streams/memory_output_stream.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint8_t kPrefixEvenY = 0x02;
constexpr uint8_t kPrefixOddY = 0x03;
constexpr uint8_t kPrefixUncompressed = 0x04;

} // namespace

MbedtlsCurve::MbedtlsCurve(mbedtls_ecp_group_id id)
    : m_group(std::make_shared<Group>())
{
    checkMbedtls(mbedtls_ecp_group_load(group(), id));
    // The first multiple of the generator caches a table inside the group. Two threads doing that at once
    // would free it twice, so do it before the group is shared.
    static_cast<void>(MbedtlsBignum(1) * generator());
}

// Both instances are never destroyed, since other threads may still use them while the process exits.

const MbedtlsCurve* MbedtlsCurve::secp256k1()
{
    static const auto* const curve = new MbedtlsCurve(MBEDTLS_ECP_DP_SECP256K1);
    return curve;
}

const MbedtlsCurve* MbedtlsCurve::secp256r1()
{
    static const auto* const curve = new MbedtlsCurve(MBEDTLS_ECP_DP_SECP256R1);
    return curve;
}

MbedtlsPoint MbedtlsCurve::decodePoint(ByteView encoding) const
{
    // With a 32-byte field the two forms have 65 and 33 bytes. The size is tested first, so the
    // prefix of an empty encoding is not read.
    if (encoding.size() == 2 * fieldSize() + 1 && encoding[0] == kPrefixUncompressed)
        return {*this, encoding};
    if (encoding.size() == fieldSize() + 1 && (encoding[0] == kPrefixEvenY || encoding[0] == kPrefixOddY))
        return {*this, decompress(encoding)};
    throw std::invalid_argument("invalid point format");
}

// The library cannot read compressed points. Both our primes are 3 mod 4, so a square root is one power;
// where x has none, the result is off the curve and the caller's check refuses it.
bytes MbedtlsCurve::decompress(ByteView encoding) const
{
    const MbedtlsBignum prime(group()->P);
    const MbedtlsBignum a = group()->A.p ? MbedtlsBignum(group()->A) : MbedtlsBignum(-3); // -3 is left empty
    const MbedtlsBignum b(group()->B);

    const ByteView encodedX = encoding.subspan(1);
    const auto x = MbedtlsBignum::fromBigEndian(encodedX);
    // This is x³ + ax + b with one multiplication fewer. An x that is not below the prime passes
    // here and is refused by the check in the point's constructor.
    const MbedtlsBignum ySquared = ((x * x + a) * x + b) % prime;
    // The shift divides prime + 1 by 4. With the prime 7 the exponent is 2, and the square 2 gives
    // the root 4, since 16 mod 7 is 2.
    MbedtlsBignum y = ySquared.powMod((prime + MbedtlsBignum(1)) >> 2, prime);
    // The prime is odd, so the roots y and prime - y differ in parity and the prefix picks one.
    // With the prime 7, the roots are 4 and 3.
    if (y.isOdd() != (encoding[0] == kPrefixOddY))
        y = prime - y;

    MemoryOutputStream uncompressed;
    uncompressed.write(std::array{kPrefixUncompressed});
    uncompressed.write(encodedX);
    uncompressed.write(y.toBigEndian(fieldSize()));
    return uncompressed.take();
}

MbedtlsPoint MbedtlsCurve::generator() const
{
    return {*this, group()->G};
}

MbedtlsBignum MbedtlsCurve::order() const
{
    return MbedtlsBignum(group()->N);
}

size_t MbedtlsCurve::fieldSize() const
{
    // Rounds up to whole bytes and uses the longer of prime and order, so that coordinates and
    // scalars both fit: 256 bits give 32.
    return (std::max(group()->pbits, group()->nbits) + 7) / 8;
}

// Leaves the point at infinity, as the library initializes it, for the other constructors and the
// operators to fill.
MbedtlsPoint::MbedtlsPoint(MbedtlsCurve curve)
    : m_curve(std::move(curve))
{
}

MbedtlsPoint::MbedtlsPoint(MbedtlsCurve curve, ByteView encoding)
    : MbedtlsPoint(std::move(curve))
{
    checkMbedtls(
        mbedtls_ecp_point_read_binary(m_curve.group(), m_point.get(), encoding.data(), encoding.size()));
    // Reading only parses the coordinates. This step makes sure that they satisfy the curve's
    // equation.
    checkMbedtls(mbedtls_ecp_check_pubkey(m_curve.group(), get()));
}

// Copies without a curve check, so the point must already be known to belong to this curve.
MbedtlsPoint::MbedtlsPoint(MbedtlsCurve curve, const mbedtls_ecp_point& point)
    : MbedtlsPoint(std::move(curve))
{
    checkMbedtls(mbedtls_ecp_copy(m_point.get(), &point));
}

MbedtlsPoint::MbedtlsPoint(const MbedtlsPoint& other)
    : MbedtlsPoint(other.m_curve, *other.get())
{
}

MbedtlsPoint& MbedtlsPoint::operator=(const MbedtlsPoint& other)
{
    checkMbedtls(mbedtls_ecp_copy(m_point.get(), other.get()));
    m_curve = other.m_curve;
    return *this;
}

bytes MbedtlsPoint::encode() const
{
    // The copy ends up in ordinary memory, so a point that must stay secret should use
    // encodeSecret directly.
    const safe_bytes encoding = encodeSecret();
    return {encoding.begin(), encoding.end()};
}

safe_bytes MbedtlsPoint::encodeSecret() const
{
    safe_bytes encoding(2 * m_curve.fieldSize() + 1);
    size_t written = 0;
    checkMbedtls(mbedtls_ecp_point_write_binary(m_curve.group(), get(), MBEDTLS_ECP_PF_UNCOMPRESSED, &written,
                                                encoding.data(), encoding.size()));
    // The point at infinity ends here, because the library encodes it as a single zero byte.
    if (written != encoding.size())
        throw std::logic_error("unexpected output length of uncompressed point");
    return encoding;
}

MbedtlsPoint MbedtlsPoint::operator+(const MbedtlsPoint& other) const
{
    return plusMultiple(1, other);
}

MbedtlsPoint MbedtlsPoint::operator-(const MbedtlsPoint& other) const
{
    return plusMultiple(-1, other);
}

MbedtlsPoint MbedtlsPoint::plusMultiple(int factor, const MbedtlsPoint& other) const
{
    if (m_curve != other.m_curve)
        throw std::invalid_argument("different group");
    MbedtlsPoint result(m_curve);
    // Computes 1 * this + factor * other, so a factor of -1 subtracts.
    checkMbedtls(mbedtls_ecp_muladd(m_curve.group(), result.m_point.get(), MbedtlsBignum(1).get(), get(),
                                    MbedtlsBignum(factor).get(), other.get()));
    return result;
}

MbedtlsPoint operator*(const MbedtlsBignum& scalar, const MbedtlsPoint& point)
{
    MbedtlsPoint result(point.m_curve);
    // Blinding randomizes the intermediate values and leaves the product unchanged. The library
    // throws out a scalar outside 1 to order - 1.
    Random* blinding = PlatformHmacDrbgRandom::instance();
    checkMbedtls(mbedtls_ecp_mul(point.m_curve.group(), result.m_point.get(), scalar.get(), point.get(),
                                 Random::rngCallback, blinding));
    return result;
}
