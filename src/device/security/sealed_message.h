#pragma once

#include "core/bytes.h"
#include "core/safe_bytes.h"
#include "device/security/crypto/digest.h"
#include "device/security/crypto/mbedtls_cipher.h"
#include "device/security/crypto/padder.h"
#include "device/security/streams/binary_istream.h"
#include "device/security/streams/memory_output_stream.h"

class Random;

constexpr size_t kSealedMessageSize = 4096;
constexpr size_t kPlaintextSize = kSealedMessageSize - MbedtlsCipher::kIvSize - MbedtlsCipher::kTagSize;
/// The plaintext begins with an 8-byte tag and a 4-byte counter.
constexpr size_t kMessageTagSize = 8;
constexpr size_t kMessageHeaderSize = kMessageTagSize + sizeof(uint32_t);
constexpr size_t kMacSize = kSha256Size;

/// Writes one message: the IV, the encrypted fields, their MAC and random padding, then the GCM tag.
class SealedMessageWriter {
public:
    SealedMessageWriter(MbedtlsCipher& cipher, HmacSha256& mac, Random& random);

    SealedMessageWriter& write(ByteView field);
    /// Adds bytes that both sides know to the MAC, without sending them.
    SealedMessageWriter& cover(ByteView known);

    bytes finish();
    bytes finishWithoutMac();

private:
    MbedtlsCipher& m_cipher;
    HmacSha256& m_mac;
    RandomPadder m_padder;
    MemoryOutputStream m_message;
};

/// Reads the fields of an opened reply and checks the MAC that follows them.
class ReplyReader {
public:
    ReplyReader(std::string_view tag, uint32_t counter, safe_bytes payload, HmacSha256& mac);
    ReplyReader(const ReplyReader&) = delete;

    /// Throws `std::invalid_argument` "invalid input" unless fields of this size and a MAC are there.
    ReplyReader& expectFields(size_t size);
    /// Throws `std::overflow_error` "eof" at the end of the payload.
    bytes read(size_t size);
    /// As `read`, for a field that must leave no copy behind.
    safe_bytes readSecret(size_t size);
    /// Adds bytes that both sides know to the MAC.
    ReplyReader& cover(ByteView known);
    /// Nothing that was read may be trusted before this has returned.
    void verifyMac();

private:
    safe_bytes m_payload;
    BorrowedMemoryInputStream m_input;
    HmacSha256& m_mac;
};

/// Decrypts a message of any length and returns its plaintext, which may hold secrets of the peer.
safe_bytes decryptSealedMessage(ByteView message, MbedtlsCipher& cipher);
