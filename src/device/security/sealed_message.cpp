#include "device/security/sealed_message.h"

#include "device/security/crypto/random.h"
#include "device/security/protocol_errors.h"

SealedMessageWriter::SealedMessageWriter(MbedtlsCipher& cipher, HmacSha256& mac, Random& random)
    : m_cipher(cipher)
    , m_mac(mac)
    , m_padder(random, kPlaintextSize)
{
    const bytes iv = random.randomBytes(MbedtlsCipher::kIvSize);
    m_mac.reset();
    m_cipher.start(iv);
    m_message.write(iv);
}

SealedMessageWriter& SealedMessageWriter::write(ByteView field)
{
    m_cipher.update(field, m_message);
    return cover(field);
}

SealedMessageWriter& SealedMessageWriter::cover(ByteView known)
{
    m_mac.update(known);
    return *this;
}

bytes SealedMessageWriter::finish()
{
    m_cipher.update(m_mac.finish(), m_message);
    return finishWithoutMac();
}

bytes SealedMessageWriter::finishWithoutMac()
{
    m_cipher.update(m_padder.padding(m_cipher.inputSize()), m_message);
    m_cipher.finishWithTag(MbedtlsCipher::kTagSize, m_message);
    return m_message.take();
}

ReplyReader::ReplyReader(std::string_view tag, uint32_t counter, safe_bytes payload, HmacSha256& mac)
    : m_payload(std::move(payload))
    , m_input(m_payload)
    , m_mac(mac)
{
    m_mac.reset().update(asBytes(tag)).update(u32LeBytes(counter));
}

ReplyReader& ReplyReader::expectFields(size_t size)
{
    requireInput(m_payload.size() >= size + kMacSize);
    return *this;
}

bytes ReplyReader::read(size_t size)
{
    bytes field = m_input.readBytes(size);
    cover(field);
    return field;
}

safe_bytes ReplyReader::readSecret(size_t size)
{
    safe_bytes field(size);
    m_input.readExactly(std::span(field.data(), field.size()));
    cover(field);
    return field;
}

ReplyReader& ReplyReader::cover(ByteView known)
{
    m_mac.update(known);
    return *this;
}

void ReplyReader::verifyMac()
{
    requireAuthentic(m_mac.finishAndCompare(m_input.readBytes(kMacSize)));
}

safe_bytes decryptSealedMessage(ByteView message, MbedtlsCipher& cipher)
{
    constexpr size_t kOverhead = MbedtlsCipher::kIvSize + MbedtlsCipher::kTagSize;
    requireInput(message.size() >= kOverhead);

    SecureMemoryOutputStream plaintext;
    cipher.start(message.first(MbedtlsCipher::kIvSize));
    cipher.update(message.subspan(MbedtlsCipher::kIvSize, message.size() - kOverhead), plaintext);
    cipher.finish(plaintext);
    requireAuthentic(cipher.checkTag(message.last(MbedtlsCipher::kTagSize)));
    return plaintext.take();
}
