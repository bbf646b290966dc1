#pragma once

#include "core/bytes.h"
#include "core/safe_bytes.h"
#include "device/security/crypto/mbedtls_context.h"

#include <mbedtls/md.h>

constexpr size_t kSha256Size = 32;

/// Takes the same time wherever two values of one length differ.
bool constantTimeEqual(ByteView a, ByteView b);

using MbedtlsMdContext = MbedtlsContext<mbedtls_md_context_t, mbedtls_md_init, mbedtls_md_free>;

/// One SHA-256 computation. The results here are `safe_bytes` because many of them are keys.
class Sha256 {
public:
    Sha256();

    Sha256& update(ByteView data);
    safe_bytes finish();

private:
    MbedtlsMdContext m_context;
};

bytes sha256(ByteView data);

class HmacSha256 {
public:
    explicit HmacSha256(ByteView key);

    /// Begins a new computation with the same key.
    HmacSha256& reset();
    HmacSha256& update(ByteView data);
    safe_bytes finish();
    bool finishAndCompare(ByteView expected);

private:
    MbedtlsMdContext m_context;
};

safe_bytes hkdfSha256(ByteView salt, ByteView inputKey, ByteView info, size_t length);
