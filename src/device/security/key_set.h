#pragma once

#include "device/security/crypto/digest.h"
#include "device/security/crypto/mbedtls_cipher.h"

#include <string_view>

/// The keys of one stage of a channel. The stick uses one AES key for both directions.
struct KeySet {
    static constexpr size_t kMaterialSize = 2 * MbedtlsCipher::kKeySize;

    /// `material` is the cipher key followed by the MAC key.
    explicit KeySet(ByteView material)
        : encryptCipher(MbedtlsCipher::Direction::Encrypt, material.first(MbedtlsCipher::kKeySize))
        , decryptCipher(MbedtlsCipher::Direction::Decrypt, material.first(MbedtlsCipher::kKeySize))
        , mac(material.subspan(MbedtlsCipher::kKeySize))
    {
    }

    static safe_bytes deriveMaterial(ByteView salt, ByteView secret, std::string_view info)
    {
        return hkdfSha256(salt, secret, asBytes(info), kMaterialSize);
    }

    MbedtlsCipher encryptCipher;
    MbedtlsCipher decryptCipher;
    HmacSha256 mac;
};
