// The three four-message handshakes that open a channel.

#include "device/security/auth_protocol.h"

#include "device/security/protocol_errors.h"

#include <QScopeGuard>

/// Global and initial authentication differ only in the secret behind their base keys, and in these names.
struct AuthProtocol::Handshake {
    SecureChannel AuthProtocol::*channel;
    ActiveChannel selects;
    std::string_view keyInfo;
    std::string_view requestTag;
    std::string_view replyTag;
    std::string_view confirmTag;
    std::string_view confirmReplyTag;
};

const AuthProtocol::Handshake AuthProtocol::kGlobalHandshake{&AuthProtocol::m_globalChannel,
                                                             ActiveChannel::Global,
                                                             "GlobalAuth",
                                                             "TARNGLBA",
                                                             "TARNGLB2",
                                                             "TARNGLB3",
                                                             "TARNGLB4"};
const AuthProtocol::Handshake AuthProtocol::kInitHandshake{&AuthProtocol::m_initChannel,
                                                           ActiveChannel::Init,
                                                           "InitAuth",
                                                           "TARNRECA",
                                                           "TARNREC2",
                                                           "TARNREC3",
                                                           "TARNREC4"};

bytes AuthProtocol::makeHandshakeRequest(const Handshake& handshake)
{
    SecureChannel& channel = this->*handshake.channel;
    resetChannels();
    channel.generateEphemeralKey();
    return seal(handshake.requestTag, channel.baseKeys(), {channel.publicKey().encode()});
}

void AuthProtocol::readHandshakeReply(const Handshake& handshake, const bytes& reply)
{
    SecureChannel& channel = this->*handshake.channel;
    auto resetOnFailure = qScopeGuard([&channel] { channel.resetAuth(); });

    ReplyReader reader = open(reply, handshake.replyTag, channel.baseKeys());
    reader.expectFields(kEncodedPointSize).cover(channel.publicKey().encode());
    const MbedtlsPoint peer = MbedtlsCurve::secp256k1()->decodePoint(reader.read(kEncodedPointSize));
    reader.verifyMac();
    channel.deriveAuthKeys(peer, handshake.keyInfo);
    resetOnFailure.dismiss();
}

bytes AuthProtocol::makeHandshakeConfirm(const Handshake& handshake)
{
    SecureChannel& channel = this->*handshake.channel;
    // The base MAC key under the new cipher key ties the fresh keys to the shared secret.
    return beginRequest(handshake.confirmTag, channel.authKeys().encryptCipher, channel.baseKeys().mac)
        .cover(channel.publicKey().encode())
        .cover(channel.peerPublicKey().encode())
        .finish();
}

void AuthProtocol::readHandshakeConfirm(const Handshake& handshake, const bytes& reply)
{
    SecureChannel& channel = this->*handshake.channel;
    auto resetOnFailure = qScopeGuard([&channel] { channel.resetAuth(); });

    readField(reply, handshake.confirmReplyTag, channel.authKeys());
    channel.confirm();
    m_activeChannel = handshake.selects;
    resetOnFailure.dismiss();
}

bytes AuthProtocol::makeGlobalAuthRequest()
{
    return makeHandshakeRequest(kGlobalHandshake);
}

void AuthProtocol::readGlobalAuthReply(const bytes& reply)
{
    readHandshakeReply(kGlobalHandshake, reply);
}

bytes AuthProtocol::makeGlobalAuthConfirm()
{
    return makeHandshakeConfirm(kGlobalHandshake);
}

void AuthProtocol::readGlobalAuthConfirm(const bytes& reply)
{
    readHandshakeConfirm(kGlobalHandshake, reply);
}

void AuthProtocol::setInitKey(const safe_bytes& seed)
{
    m_initChannel.setInitKey(m_serial, seed);
}

bytes AuthProtocol::makeInitAuthRequest()
{
    return makeHandshakeRequest(kInitHandshake);
}

void AuthProtocol::readInitAuthReply(const bytes& reply)
{
    readHandshakeReply(kInitHandshake, reply);
}

bytes AuthProtocol::makeInitAuthConfirm()
{
    return makeHandshakeConfirm(kInitHandshake);
}

void AuthProtocol::readInitAuthConfirm(const bytes& reply)
{
    readHandshakeConfirm(kInitHandshake, reply);
}

bytes AuthProtocol::makeHostAuthRequest()
{
    requireState(m_bindingStore.isBound());
    resetChannels();
    m_hostChannel.generateEphemeralKey();
    return seal("TARNHSTA", m_globalChannel.baseKeys(),
                {m_hostChannel.publicKey().encode(), m_bindingStore.registrationRandom()});
}

void AuthProtocol::readHostAuthReply(const bytes& reply)
{
    auto resetOnFailure = qScopeGuard([this] { m_hostChannel.resetAuth(); });

    ReplyReader reader = open(reply, "TARNHST2", m_globalChannel.baseKeys());
    reader.expectFields(1 + kEncodedPointSize).cover(m_hostChannel.publicKey().encode());
    const bool hostIsKnown = reader.read(1).front() != 0;
    const bytes peer = reader.read(kEncodedPointSize);
    reader.verifyMac();
    if (!hostIsKnown)
        throw UnknownHostError();

    m_hostChannel.deriveAuthKeys(MbedtlsCurve::secp256k1()->decodePoint(peer), "HostAuth",
                                 m_bindingStore.bindingKey());
    resetOnFailure.dismiss();
}

bytes AuthProtocol::makeHostAuthConfirm()
{
    constexpr std::string_view kTag = "TARNHST3";
    return seal(kTag, m_hostChannel.authKeys(), {m_bindingStore.signAsHost(hostAuthTranscript(kTag))});
}

void AuthProtocol::readHostAuthConfirm(const bytes& reply)
{
    constexpr std::string_view kTag = "TARNHST4";
    auto resetOnFailure = qScopeGuard([this] { m_hostChannel.resetAuth(); });

    const bytes signature = readField(reply, kTag, m_hostChannel.authKeys(), kSignatureSize);
    requireAuthentic(
        verifySignature(m_bindingStore.stickPoint(), sha256(hostAuthTranscript(kTag)), signature));
    m_hostChannel.confirm();
    m_activeChannel = ActiveChannel::Host;
    resetOnFailure.dismiss();
}

/// What each side signs. The tag keeps one side's signature from serving as the other's.
bytes AuthProtocol::hostAuthTranscript(std::string_view tag) const
{
    MemoryOutputStream transcript;
    transcript.write(asBytes(tag));
    transcript.write(sha256(asBytes(m_serial)));
    transcript.write(m_bindingStore.registrationRandom());
    transcript.write(m_hostChannel.publicKey().encode());
    transcript.write(m_hostChannel.peerPublicKey().encode());
    return transcript.take();
}
