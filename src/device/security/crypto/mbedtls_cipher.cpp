/*
 * Encrypts or decrypts messages with AES-256-GCM and regroups input of any length into the block
 * sizes the library needs. The key is set once, and each message begins with start. Both update
 * and finish feed bytes from the front of one waiting buffer through process.
 */
#include "device/security/crypto/mbedtls_cipher.h"

#include "device/security/crypto/mbedtls_exception.h"
#include "device/security/streams/memory_output_stream.h"

namespace {
constexpr size_t kBlockSize = 16;
}

MbedtlsCipher::MbedtlsCipher(Direction direction, ByteView key)
{
    checkMbedtls(
        mbedtls_cipher_setup(m_context.get(), mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_256_GCM)));
    // The library takes the length in bits, 256 for a 32-byte key, and refuses others for this
    // cipher.
    checkMbedtls(mbedtls_cipher_setkey(m_context.get(), key.data(), static_cast<int>(key.size() * 8),
                                       direction == Direction::Encrypt ? MBEDTLS_ENCRYPT : MBEDTLS_DECRYPT));
}

void MbedtlsCipher::start(ByteView iv)
{
    // Bytes left over from an abandoned message would otherwise be processed at the front of the
    // new one.
    m_waiting.clear();
    m_inputSize = 0;
    checkMbedtls(mbedtls_cipher_set_iv(m_context.get(), iv.data(), iv.size()));
    checkMbedtls(mbedtls_cipher_reset(m_context.get()));
    // Only this call starts GCM. Without it the library silently ignores the IV.
    checkMbedtls(mbedtls_cipher_update_ad(m_context.get(), nullptr, 0));
}

void MbedtlsCipher::update(ByteView input, BinaryOStream& out)
{
    // If 20 bytes arrive and then 15, the first call processes 16 and keeps 4, and the second
    // processes 16 of 19 and keeps 3.
    m_waiting.append(input);
    m_inputSize += input.size();
    // The library corrupts GCM output unless every update but the last is whole blocks.
    process(m_waiting.size() - m_waiting.size() % kBlockSize, out);
}

void MbedtlsCipher::finish(BinaryOStream& out)
{
    process(m_waiting.size(), out);
}

bytes MbedtlsCipher::finishWithTag(size_t tagSize)
{
    MemoryOutputStream ending;
    finish(ending);
    bytes tag(tagSize);
    checkMbedtls(mbedtls_cipher_write_tag(m_context.get(), tag.data(), tag.size()));
    ending.write(tag);
    return ending.take();
}

void MbedtlsCipher::finishWithTag(size_t tagSize, BinaryOStream& out)
{
    out.write(finishWithTag(tagSize));
}

bool MbedtlsCipher::checkTag(ByteView tag)
{
    const int result = mbedtls_cipher_check_tag(m_context.get(), tag.data(), tag.size());
    // Only this code is a verdict on the message; other errors throw. The plaintext has already
    // been written by now, so its reader must wait for true before relying on it.
    if (result == MBEDTLS_ERR_CIPHER_AUTH_FAILED)
        return false;
    checkMbedtls(result);
    return true;
}

void MbedtlsCipher::process(size_t count, BinaryOStream& out)
{
    if (count == 0)
        return;
    // The library asks for room for one block more than the input.
    safe_bytes output(count + kBlockSize);
    size_t outputSize = 0;
    checkMbedtls(mbedtls_cipher_update(m_context.get(), m_waiting.data(), count, output.data(), &outputSize));
    m_waiting = safe_bytes(ByteView(m_waiting).subspan(count));
    out.write(ByteView(output).first(outputSize));
}
