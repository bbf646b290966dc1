/*
 * Wraps the library's SHA-256, HMAC and HKDF. The streaming classes set up and start their context
 * in the constructor, take data through chained updates and give the result in finish. After that
 * an HmacSha256 needs reset before the next message, while a Sha256 serves one message. The free
 * functions keep no state between calls.
 */
#include "device/security/crypto/digest.h"

#include "device/security/crypto/mbedtls_exception.h"

#include <mbedtls/hkdf.h>

// This header of the library forgets to declare its C linkage.
extern "C" {
#include <mbedtls/constant_time.h>
}

namespace {

const mbedtls_md_info_t* sha256Info()
{
    return mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
}

} // namespace

bool constantTimeEqual(ByteView a, ByteView b)
{
    // The sizes must match first, or the library would read past the end of the shorter value.
    return a.size() == b.size() && mbedtls_ct_memcmp(a.data(), b.data(), a.size()) == 0;
}

Sha256::Sha256()
{
    checkMbedtls(mbedtls_md_setup(m_context.get(), sha256Info(), /*hmac*/ 0));
    checkMbedtls(mbedtls_md_starts(m_context.get()));
}

Sha256& Sha256::update(ByteView data)
{
    checkMbedtls(mbedtls_md_update(m_context.get(), data.data(), data.size()));
    return *this;
}

safe_bytes Sha256::finish()
{
    safe_bytes digest(kSha256Size);
    checkMbedtls(mbedtls_md_finish(m_context.get(), digest.data()));
    return digest;
}

bytes sha256(ByteView data)
{
    bytes digest(kSha256Size);
    checkMbedtls(mbedtls_md(sha256Info(), data.data(), data.size(), digest.data()));
    return digest;
}

HmacSha256::HmacSha256(ByteView key)
{
    // The 1 reserves the HMAC key blocks in the context; without them the next call fails.
    checkMbedtls(mbedtls_md_setup(m_context.get(), sha256Info(), /*hmac*/ 1));
    checkMbedtls(mbedtls_md_hmac_starts(m_context.get(), key.data(), key.size()));
}

HmacSha256& HmacSha256::reset()
{
    checkMbedtls(mbedtls_md_hmac_reset(m_context.get()));
    return *this;
}

HmacSha256& HmacSha256::update(ByteView data)
{
    checkMbedtls(mbedtls_md_hmac_update(m_context.get(), data.data(), data.size()));
    return *this;
}

safe_bytes HmacSha256::finish()
{
    safe_bytes mac(kSha256Size);
    checkMbedtls(mbedtls_md_hmac_finish(m_context.get(), mac.data()));
    return mac;
}

bool HmacSha256::finishAndCompare(ByteView expected)
{
    return constantTimeEqual(finish(), expected);
}

safe_bytes hkdfSha256(ByteView salt, ByteView inputKey, ByteView info, size_t length)
{
    safe_bytes key(length);
    // HKDF yields at most 255 hash blocks, here 8160 bytes; a larger length throws.
    checkMbedtls(mbedtls_hkdf(sha256Info(), salt.empty() ? nullptr : salt.data(), salt.size(),
                              inputKey.data(), inputKey.size(), info.data(), info.size(), key.data(),
                              key.size()));
    return key;
}
