#pragma once

#include "core/bytes.h"
#include "device/security/crypto/mbedtls_context.h"

#include <mbedtls/entropy.h>
#include <mbedtls/hmac_drbg.h>

#include <mutex>

/// A source of random bytes. Failures are thrown as `MbedtlsException`.
class Random {
public:
    virtual ~Random() = default;

    /// Returns 0.
    virtual int fill(uint8_t* out, size_t length) = 0;
    bytes randomBytes(size_t count);

    /// The library's `f_rng`, with a `Random` as `context`. Turns exceptions into error codes, since they
    /// must not pass through C.
    static int rngCallback(void* context, unsigned char* out, size_t length) noexcept;
};

/// The system's entropy, at most 64 bytes a call. Any thread.
class PlatformEntropyRandom final : public Random {
public:
    static PlatformEntropyRandom* instance();

    int fill(uint8_t* out, size_t length) override;

private:
    PlatformEntropyRandom() = default;

    std::mutex m_mutex; ///< guards m_entropy
    MbedtlsContext<mbedtls_entropy_context, mbedtls_entropy_init, mbedtls_entropy_free> m_entropy;
};

/// The generator behind every key, nonce and padding: HMAC-DRBG over SHA-256, seeded and reseeded from the
/// system's entropy. Any thread.
class PlatformHmacDrbgRandom final : public Random {
public:
    static PlatformHmacDrbgRandom* instance();

    int fill(uint8_t* out, size_t length) override;

private:
    PlatformHmacDrbgRandom();

    std::mutex m_mutex; ///< guards m_drbg
    MbedtlsContext<mbedtls_hmac_drbg_context, mbedtls_hmac_drbg_init, mbedtls_hmac_drbg_free> m_drbg;
};
