/*
 * Exposes two public keys compiled in as base64 text, either of which may be empty. Callers should
 * ask the matching `has` function first.
 */
#include "cloud/built_in_keys.h"

#include "device/security/crypto/mbedtls_curve.h"
#include "device/security/crypto/mbedtls_exception.h"

#include <mbedtls/base64.h>

namespace {

constexpr std::string_view kUpdateKey = TARNIX_UPDATE_PUBLIC_KEY;
constexpr std::string_view kFeedbackKey = TARNIX_FEEDBACK_PUBLIC_KEY;

// Base64 turns every 3 bytes, or a padded rest, into 4 characters: 91 bytes need 31 groups, so
// 124.
static_assert(kUpdateKey.empty() || kUpdateKey.size() == 124, "expected 91 bytes in base64");
static_assert(kFeedbackKey.empty() || kFeedbackKey.size() == 88, "expected 65 bytes in base64");

} // namespace

bool hasUpdateKey()
{
    return !kUpdateKey.empty();
}

bytes updateKeyDer()
{
    return base64Decode(kUpdateKey);
}

bool hasFeedbackKey()
{
    return !kFeedbackKey.empty();
}

const MbedtlsPoint& feedbackServerKey()
{
    if (!hasFeedbackKey())
        throw std::runtime_error("this build has no TARNIX_FEEDBACK_PUBLIC_KEY");
    // Decoded once, on the first call. If that throws, the next call tries again.
    static const MbedtlsPoint key(*MbedtlsCurve::secp256r1(), base64Decode(kFeedbackKey));
    return key;
}

bytes base64Decode(std::string_view text)
{
    // An upper bound that ignores padding: 88 characters reserve 67 bytes, of which 65 are kept
    // below.
    bytes decoded(text.size() * 3 / 4 + 1);
    size_t size = 0;
    checkMbedtls(mbedtls_base64_decode(decoded.data(), decoded.size(), &size,
                                       reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    decoded.resize(size);
    return decoded;
}
