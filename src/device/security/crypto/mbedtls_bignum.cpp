/*
 * Gives the library's integers value semantics and operators. Arithmetic writes into a new object
 * and checks the library's result code, so a failure such as lack of memory throws and leaves the
 * operands as they were.
 */
#include "device/security/crypto/mbedtls_bignum.h"

#include "device/security/crypto/mbedtls_exception.h"

namespace {

using BinaryOperation = int (*)(mbedtls_mpi*, const mbedtls_mpi*, const mbedtls_mpi*);

MbedtlsBignum apply(BinaryOperation operation, const MbedtlsBignum& a, const MbedtlsBignum& b)
{
    MbedtlsBignum result;
    checkMbedtls(operation(result.get(), a.get(), b.get()));
    return result;
}

} // namespace

MbedtlsBignum::MbedtlsBignum(int value)
{
    checkMbedtls(mbedtls_mpi_lset(get(), value));
}

MbedtlsBignum::MbedtlsBignum(const mbedtls_mpi& value)
{
    checkMbedtls(mbedtls_mpi_copy(get(), &value));
}

MbedtlsBignum::MbedtlsBignum(const MbedtlsBignum& other)
    : MbedtlsBignum(*other.get())
{
}

// The argument is already a copy, so self-assignment works and a failed copy leaves this object
// alone. The swap hands the old value to the parameter, whose destruction wipes it.
MbedtlsBignum& MbedtlsBignum::operator=(MbedtlsBignum other)
{
    mbedtls_mpi_swap(get(), other.get());
    return *this;
}

MbedtlsBignum MbedtlsBignum::fromBigEndian(ByteView data)
{
    MbedtlsBignum result;
    checkMbedtls(mbedtls_mpi_read_binary(result.get(), data.data(), data.size()));
    return result;
}

safe_bytes MbedtlsBignum::toBigEndian(size_t size) const
{
    // The value 0x1FF has 9 bits: one byte is refused, while two bytes give 01 FF.
    if (size * 8 < mbedtls_mpi_bitlen(get()))
        throw std::out_of_range("sz * 8 < bitlen");
    safe_bytes result(size);
    checkMbedtls(mbedtls_mpi_write_binary(get(), result.data(), result.size()));
    return result;
}

bool MbedtlsBignum::isOdd() const
{
    return mbedtls_mpi_get_bit(get(), 0) == 1;
}

MbedtlsBignum MbedtlsBignum::powMod(const MbedtlsBignum& exponent, const MbedtlsBignum& modulus) const
{
    MbedtlsBignum result;
    // The library throws out an even or non-positive modulus and a negative exponent. The null
    // means that its helper value is not kept for later calls.
    checkMbedtls(mbedtls_mpi_exp_mod(result.get(), get(), exponent.get(), modulus.get(), nullptr));
    return result;
}

MbedtlsBignum MbedtlsBignum::operator+(const MbedtlsBignum& other) const
{
    return apply(mbedtls_mpi_add_mpi, *this, other);
}

MbedtlsBignum MbedtlsBignum::operator-(const MbedtlsBignum& other) const
{
    return apply(mbedtls_mpi_sub_mpi, *this, other);
}

MbedtlsBignum MbedtlsBignum::operator*(const MbedtlsBignum& other) const
{
    return apply(mbedtls_mpi_mul_mpi, *this, other);
}

MbedtlsBignum MbedtlsBignum::operator%(const MbedtlsBignum& modulus) const
{
    // The result lies from 0 to modulus - 1, so -1 % 7 is 6. A zero or negative modulus throws.
    return apply(mbedtls_mpi_mod_mpi, *this, modulus);
}

MbedtlsBignum MbedtlsBignum::operator>>(size_t bits) const
{
    MbedtlsBignum result = *this;
    checkMbedtls(mbedtls_mpi_shift_r(result.get(), bits));
    return result;
}

std::strong_ordering MbedtlsBignum::operator<=>(const MbedtlsBignum& other) const
{
    return mbedtls_mpi_cmp_mpi(get(), other.get()) <=> 0;
}
