#pragma once

#include "core/bytes.h"
#include "core/safe_bytes.h"
#include "device/security/crypto/mbedtls_context.h"

#include <mbedtls/cipher.h>

class BinaryOStream;

/// AES-256-GCM in one direction, without additional data. One message is `start`, any number of `update`s,
/// and one of the finishing calls. Failures are thrown as `MbedtlsException`.
class MbedtlsCipher {
public:
    enum class Direction { Encrypt, Decrypt };

    static constexpr size_t kKeySize = 32;
    static constexpr size_t kIvSize = 12;
    static constexpr size_t kTagSize = 16;

    MbedtlsCipher(Direction direction, ByteView key);

    /// Sets the IV and forgets the message before.
    void start(ByteView iv);
    /// Writes the output for all whole blocks so far in one write; up to 15 bytes wait for the next call.
    void update(ByteView input, BinaryOStream& out);
    /// Writes the output for the bytes that still wait.
    void finish(BinaryOStream& out);

    /// Encrypting: `finish`, followed by the tag.
    bytes finishWithTag(size_t tagSize = kTagSize);
    void finishWithTag(size_t tagSize, BinaryOStream& out);
    /// Decrypting, after `finish`: false for a forged or damaged message.
    [[nodiscard]] bool checkTag(ByteView tag);

    /// The bytes fed since `start`.
    size_t inputSize() const { return m_inputSize; }

private:
    void process(size_t count, BinaryOStream& out);

    MbedtlsContext<mbedtls_cipher_context_t, mbedtls_cipher_init, mbedtls_cipher_free> m_context;
    safe_bytes m_waiting;
    size_t m_inputSize = 0;
};
