/*
 * Supplies random bytes from two process-wide sources, an entropy pool and a generator seeded from
 * it. A mutex in each lets threads share them. The library reaches a source through rngCallback,
 * with the source as its context.
 */
#include "device/security/crypto/random.h"

#include "device/security/crypto/mbedtls_exception.h"

#include <algorithm>

bytes Random::randomBytes(size_t count)
{
    bytes result(count);
    fill(result.data(), result.size());
    return result;
}

int Random::rngCallback(void* context, unsigned char* out, size_t length) noexcept
{
    // Exceptions must not cross the library's C code, so they become result codes, which the
    // caller's checkMbedtls turns back into an exception.
    try {
        return static_cast<Random*>(context)->fill(out, length);
    } catch (const MbedtlsException& error) {
        return error.code();
    } catch (...) {
        return MBEDTLS_ERR_ENTROPY_SOURCE_FAILED;
    }
}

// Both instances are never destroyed, since other threads may still draw from them while the process exits.

PlatformEntropyRandom* PlatformEntropyRandom::instance()
{
    static auto* const source = new PlatformEntropyRandom;
    return source;
}

int PlatformEntropyRandom::fill(uint8_t* out, size_t length)
{
    const std::lock_guard lock(m_mutex);
    // A request above MBEDTLS_ENTROPY_BLOCK_SIZE fails, as nothing splits it here.
    return checkMbedtls(mbedtls_entropy_func(m_entropy.get(), out, length));
}

PlatformHmacDrbgRandom* PlatformHmacDrbgRandom::instance()
{
    static auto* const generator = new PlatformHmacDrbgRandom;
    return generator;
}

PlatformHmacDrbgRandom::PlatformHmacDrbgRandom()
{
    // The pointer must have the type Random* before it becomes void*, because rngCallback casts it
    // back to exactly that.
    Random* entropy = PlatformEntropyRandom::instance();
    checkMbedtls(mbedtls_hmac_drbg_seed(m_drbg.get(), mbedtls_md_info_from_type(MBEDTLS_MD_SHA256),
                                        rngCallback, entropy, nullptr, 0));
}

int PlatformHmacDrbgRandom::fill(uint8_t* out, size_t length)
{
    const std::lock_guard lock(m_mutex);
    // The library refuses larger requests. With a limit of 1024, 2500 bytes are drawn as 1024,
    // 1024 and 452.
    for (size_t done = 0; done < length; done += MBEDTLS_HMAC_DRBG_MAX_REQUEST) {
        const size_t count = std::min<size_t>(length - done, MBEDTLS_HMAC_DRBG_MAX_REQUEST);
        checkMbedtls(mbedtls_hmac_drbg_random(m_drbg.get(), out + done, count));
    }
    return 0;
}
