// The stick's small services, one request and one reply each.

#include "device/security/auth_protocol.h"

#include "device/security/protocol_errors.h"

KeySet& AuthProtocol::activeKeys()
{
    requireState(m_activeChannel != ActiveChannel::None);
    if (m_activeChannel == ActiveChannel::Global)
        return m_globalChannel.authKeys();
    return m_activeChannel == ActiveChannel::Init ? m_initChannel.authKeys() : m_hostChannel.authKeys();
}

KeySet& AuthProtocol::bootKeys(bool byHost)
{
    return byHost ? m_hostChannel.confirmedKeys() : m_devicePasswordExchange.sharedKeys();
}

bytes AuthProtocol::makeChannelResetRequest()
{
    resetChannels();
    KeySet& keys = m_globalChannel.baseKeys();
    return beginRequest("TARNRPLG", keys.encryptCipher, keys.mac).finishWithoutMac();
}

void AuthProtocol::readChannelResetReply(const bytes& reply)
{
    openSealedMessage(reply, m_globalChannel.baseKeys().decryptCipher, "TARNRPL2");
}

bytes AuthProtocol::makeRtcRequest()
{
    return seal("TARNRTC1", activeKeys(),
                {u64LeBytes(static_cast<uint64_t>(m_environment.secondsSinceEpoch()))});
}

void AuthProtocol::readRtcReply(const bytes& reply)
{
    readField(reply, "TARNRTC2", activeKeys());
}

bytes AuthProtocol::makeStateRequest()
{
    return seal("TARNSTAT", activeKeys());
}

uint8_t AuthProtocol::readStateReply(const bytes& reply)
{
    return readField(reply, "TARNSTA2", activeKeys(), sizeof(uint8_t)).front();
}

bytes AuthProtocol::makeVersionRequest()
{
    return seal("TARNAPV1", activeKeys());
}

uint32_t AuthProtocol::readVersionReply(const bytes& reply)
{
    return readUInt32LE(readField(reply, "TARNAPV2", activeKeys(), sizeof(uint32_t)), 0);
}

bytes AuthProtocol::makeBootRequest(bool byHost)
{
    return seal("TARNBOOT", bootKeys(byHost));
}

void AuthProtocol::readBootReply(const bytes& reply, bool byHost)
{
    readField(reply, "TARNBOO2", bootKeys(byHost));
}

bytes AuthProtocol::makeClearRequest()
{
    return seal("TARNCLER", m_initChannel.confirmedKeys());
}

void AuthProtocol::readClearReply(const bytes& reply)
{
    readField(reply, "TARNCLE2", m_initChannel.confirmedKeys());
}

bytes AuthProtocol::makeEnewRequest()
{
    return seal("TARNENEW", m_hostChannel.confirmedKeys());
}

void AuthProtocol::readEnewReply(const bytes& reply)
{
    readField(reply, "TARNENE2", m_hostChannel.confirmedKeys());
}

bytes AuthProtocol::makeErecRequest()
{
    return seal("TARNEREC", m_globalChannel.confirmedKeys());
}

void AuthProtocol::readErecReply(const bytes& reply)
{
    readField(reply, "TARNERE2", m_globalChannel.confirmedKeys());
}
