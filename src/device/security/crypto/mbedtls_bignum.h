#pragma once

#include "core/bytes.h"
#include "core/safe_bytes.h"
#include "device/security/crypto/mbedtls_context.h"

#include <mbedtls/bignum.h>

#include <compare>

/// An integer of any size. Wiped when it is replaced or destroyed.
class MbedtlsBignum {
public:
    MbedtlsBignum() = default;
    explicit MbedtlsBignum(int value);
    explicit MbedtlsBignum(const mbedtls_mpi& value);
    MbedtlsBignum(const MbedtlsBignum& other);
    MbedtlsBignum& operator=(MbedtlsBignum other);

    static MbedtlsBignum fromBigEndian(ByteView data);
    /// Padded with leading zeros. Throws `std::out_of_range` when `size` bytes are too few.
    safe_bytes toBigEndian(size_t size) const;

    bool isOdd() const;
    MbedtlsBignum powMod(const MbedtlsBignum& exponent, const MbedtlsBignum& modulus) const;

    MbedtlsBignum operator+(const MbedtlsBignum& other) const;
    MbedtlsBignum operator-(const MbedtlsBignum& other) const;
    MbedtlsBignum operator*(const MbedtlsBignum& other) const;
    MbedtlsBignum operator>>(size_t bits) const;
    /// Never negative.
    MbedtlsBignum operator%(const MbedtlsBignum& modulus) const;
    std::strong_ordering operator<=>(const MbedtlsBignum& other) const;

    mbedtls_mpi* get() { return m_value.get(); }
    const mbedtls_mpi* get() const { return m_value.get(); }

private:
    MbedtlsContext<mbedtls_mpi, mbedtls_mpi_init, mbedtls_mpi_free> m_value;
};
