// The context itself, the framing of its messages, and host registration.

#include "device/security/auth_protocol.h"

#include "device/security/crypto/random.h"
#include "device/security/file_key_store.h"
#include "device/security/protocol_errors.h"

#include <QDateTime>

namespace {

// Room for the host name once the other fields of the `makeAddHostRequest` message, its header and
// its MAC have taken theirs; the `uint32_t` is the length sent ahead of the name.
constexpr size_t kMaxHostNameSize = kPlaintextSize - kMessageHeaderSize - 2 * kBindingRandomSize
                                    - kEncodedPointSize - sizeof(uint32_t) - kMacSize;

} // namespace

AuthEnvironment AuthEnvironment::standard()
{
    // The clock goes in as a function, so the time is read at each call and not once here.
    return {ChannelConstants::fromProductSettings(), FileKeyStore::instance(),
            *PlatformHmacDrbgRandom::instance(), QDateTime::currentSecsSinceEpoch};
}

// The initialisers read `m_environment`, since the parameter has been moved from; it must stay
// declared ahead of the members built from it. Clearing the low bit makes the random starting
// counter even, as requests need.
AuthProtocol::AuthProtocol(std::string serial, const QString& directory, AuthEnvironment environment)
    : m_serial(std::move(serial))
    , m_environment(std::move(environment))
    , m_globalChannel(m_environment.random)
    , m_initChannel(m_environment.random)
    , m_hostChannel(m_environment.random)
    , m_devicePasswordExchange(m_serial, m_environment.constants, m_environment.random)
    , m_bindExchange(m_serial, m_environment.constants, m_environment.random)
    , m_bindingStore(m_serial, directory, m_environment.keyStore, m_environment.random)
    , m_messageCounter(readUInt32LE(m_environment.random.randomBytes(sizeof(uint32_t)), 0) & ~1U)
{
    m_globalChannel.setGlobalKey(m_serial, m_environment.constants.channelConstant);
    // A host key is created when registration is requested, but its binding is completed only by
    // the reply, so a run that stops in between can leave a key alone.
    m_bindingStore.forgetKeyWithoutBinding();
}

void AuthProtocol::resetChannels()
{
    m_globalChannel.resetAuth();
    m_hostChannel.resetAuth();
    m_initChannel.resetAuth();
    m_devicePasswordExchange.reset();
    // The message counter is left as it is, so numbering runs on across handshakes.
    m_activeChannel = ActiveChannel::None;
}

SealedMessageWriter AuthProtocol::beginRequest(std::string_view tag, MbedtlsCipher& cipher, HmacSha256& mac)
{
    // Rounds up to even: after a reply numbered 7 the next request is 8, while a request at 8
    // whose reply was never opened is followed by another 8.
    m_messageCounter += m_messageCounter & 1;
    SealedMessageWriter writer(cipher, mac, m_environment.random);
    writer.write(asBytes(tag)).write(u32LeBytes(m_messageCounter));
    return writer;
}

bytes AuthProtocol::seal(std::string_view tag, KeySet& keys, std::initializer_list<ByteView> fields)
{
    SealedMessageWriter writer = beginRequest(tag, keys.encryptCipher, keys.mac);
    for (const ByteView field : fields)
        writer.write(field);
    return writer.finish();
}

safe_bytes AuthProtocol::openSealedMessage(const bytes& reply, MbedtlsCipher& decryptCipher,
                                           std::string_view tag)
{
    // Moves to the reply's number before anything is checked, 8 becoming 9, so even a reply that
    // fails uses up the pair and the next request is 10.
    m_messageCounter |= 1;
    const safe_bytes plaintext = decryptSealedMessage(reply, decryptCipher);
    // The tag and counter are read from the plaintext next, so it must hold a whole header.
    requireInput(plaintext.size() >= kMessageHeaderSize);

    BorrowedMemoryInputStream input(plaintext);
    requireInput(constantTimeEqual(input.readBytes(kMessageTagSize), asBytes(tag)));
    requireAuthentic(input.readUInt32() == m_messageCounter);
    return safe_bytes(ByteView(plaintext).subspan(kMessageHeaderSize));
}

// The MAC is still unchecked on return: the caller reads its fields, then calls `verifyMac` before
// acting on them.
ReplyReader AuthProtocol::open(const bytes& reply, std::string_view tag, KeySet& keys)
{
    safe_bytes payload = openSealedMessage(reply, keys.decryptCipher, tag);
    return {tag, m_messageCounter, std::move(payload), keys.mac};
}

bytes AuthProtocol::readField(const bytes& reply, std::string_view tag, KeySet& keys, size_t size)
{
    ReplyReader reader = open(reply, tag, keys);
    bytes field = reader.expectFields(size).read(size);
    reader.verifyMac();
    return field;
}

// A request and its reply must pass the same flag, or the reply is opened with the other
// exchange's keys.
KeySet& AuthProtocol::registrationKeys(bool afterInitAuth)
{
    return afterInitAuth ? m_initChannel.confirmedKeys() : m_bindExchange.sharedKeys();
}

bytes AuthProtocol::makeAddHostRequest(bool afterInitAuth, ByteView hostName)
{
    // A request that cannot be made must not cost the user the binding they have.
    KeySet& keys = registrationKeys(afterInitAuth);
    if (hostName.size() > kMaxHostNameSize)
        throw std::overflow_error("too long");

    // From here the old host key is gone, even if the stick never answers.
    m_bindingStore.deleteHostKey();
    m_bindingStore.createHostKey();
    return seal("TARNADD1", keys,
                {m_bindingStore.hostRandom(), m_bindingStore.hostPublicKey(),
                 m_bindingStore.registrationRandom(), u32LeBytes(static_cast<uint32_t>(hostName.size())),
                 hostName});
}

void AuthProtocol::readAddHostReply(const bytes& reply, bool afterInitAuth)
{
    ReplyReader reader = open(reply, "TARNADD2", registrationKeys(afterInitAuth));
    reader.expectFields(kEncodedPointSize + kBindingRandomSize);
    const bytes stickPoint = reader.read(kEncodedPointSize);
    const safe_bytes stickRandom = reader.readSecret(kBindingRandomSize);
    reader.verifyMac();
    // Comes after `verifyMac`, which throws on a mismatch, so a forged point or random never
    // reaches the stored binding.
    m_bindingStore.completeBinding(stickPoint, stickRandom);
}

void AuthProtocol::deleteHostKey()
{
    m_bindingStore.deleteHostKey();
    resetChannels();
}
