#pragma once

#include "core/bytes.h"
#include "device/security/crypto/mbedtls_bignum.h"
#include "device/security/crypto/mbedtls_context.h"

#include <mbedtls/ecp.h>

#include <memory>

class MbedtlsPoint;

/// The length of an uncompressed point on either of our curves.
constexpr size_t kEncodedPointSize = 65;

/// An elliptic curve. Copies share one group, and only they compare equal. Any thread.
class MbedtlsCurve {
public:
    explicit MbedtlsCurve(mbedtls_ecp_group_id id);

    /// The curve of the channels and the password exchange.
    static const MbedtlsCurve* secp256k1();
    /// The curve of the host key, the binding and the log upload.
    static const MbedtlsCurve* secp256r1();

    /// Reads a compressed or uncompressed SEC1 point. Throws `std::invalid_argument` for any other form and
    /// `MbedtlsException` for a point that is not on the curve.
    MbedtlsPoint decodePoint(ByteView encoding) const;

    MbedtlsPoint generator() const;
    MbedtlsBignum order() const;
    /// The length of a coordinate or scalar in bytes.
    size_t fieldSize() const;

    /// Not const because the library's signatures are not; nothing changes it after construction.
    mbedtls_ecp_group* group() const { return m_group->get(); }

    bool operator==(const MbedtlsCurve&) const = default;

private:
    using Group = MbedtlsContext<mbedtls_ecp_group, mbedtls_ecp_group_init, mbedtls_ecp_group_free>;

    bytes decompress(ByteView encoding) const;

    std::shared_ptr<Group> m_group;
};

/// A point together with its curve.
class MbedtlsPoint {
public:
    /// Checks that the uncompressed `encoding` lies on the curve.
    MbedtlsPoint(MbedtlsCurve curve, ByteView encoding);
    MbedtlsPoint(MbedtlsCurve curve, const mbedtls_ecp_point& point);
    MbedtlsPoint(const MbedtlsPoint& other);
    MbedtlsPoint& operator=(const MbedtlsPoint& other);

    /// The uncompressed SEC1 form: 0x04, X, Y.
    bytes encode() const;
    safe_bytes encodeSecret() const;

    /// Both throw `std::invalid_argument` for points of different curves.
    MbedtlsPoint operator+(const MbedtlsPoint& other) const;
    MbedtlsPoint operator-(const MbedtlsPoint& other) const;
    friend MbedtlsPoint operator*(const MbedtlsBignum& scalar, const MbedtlsPoint& point);

    const MbedtlsCurve& curve() const { return m_curve; }
    const mbedtls_ecp_point* get() const { return m_point.get(); }

private:
    explicit MbedtlsPoint(MbedtlsCurve curve);

    MbedtlsPoint plusMultiple(int factor, const MbedtlsPoint& other) const;

    MbedtlsCurve m_curve;
    MbedtlsContext<mbedtls_ecp_point, mbedtls_ecp_point_init, mbedtls_ecp_point_free> m_point;
};
