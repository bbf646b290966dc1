// The messages that carry the two password exchanges: the device password and the add key.

#include "device/security/auth_protocol.h"

#include "device/security/protocol_errors.h"

#include <QScopeGuard>

#include <algorithm>
#include <limits>

namespace {

constexpr size_t kScryptBlockSize = 48;
constexpr size_t kConfirmationSize = kSha256Size;

/// Unlike the other replies, these report a short payload as "eof".
bytes readOnlyField(ReplyReader&& reader, size_t size)
{
    bytes field = reader.read(size);
    reader.verifyMac();
    return field;
}

MbedtlsPoint readPeerShare(ReplyReader&& reader)
{
    return MbedtlsCurve::secp256k1()->decodePoint(readOnlyField(std::move(reader), kEncodedPointSize));
}

/// Saturates, so that a very long lockout cannot wrap round into none.
uint64_t lockedUntil(int64_t now, uint64_t throttleSeconds)
{
    if (throttleSeconds == 0)
        return 0;
    const auto start = static_cast<uint64_t>(std::max<int64_t>(now, 0));
    return start + std::min(throttleSeconds, std::numeric_limits<uint64_t>::max() - start);
}

} // namespace

std::string_view AuthProtocol::versionedTag(std::string_view version1, std::string_view version2) const
{
    requireState(m_protocolVersion == 1 || m_protocolVersion == 2);
    return m_protocolVersion == 1 ? version1 : version2;
}

void AuthProtocol::abandonDevicePassword()
{
    m_devicePasswordExchange.reset();
    m_protocolVersion = -1;
}

bytes AuthProtocol::makePasswordQuery(int version)
{
    m_devicePasswordExchange.reset();
    m_protocolVersion = version;
    return seal("TARNPWDA", m_hostChannel.confirmedKeys());
}

void AuthProtocol::readPasswordInfo(const bytes& reply)
{
    requireState(m_protocolVersion >= 0);
    KeySet& keys = m_hostChannel.confirmedKeys();
    auto resetOnFailure = qScopeGuard([this] { abandonDevicePassword(); });

    ReplyReader reader = open(reply, "TARNPWD2", keys);
    const auto type = static_cast<PasswordType>(reader.read(1).front());
    const bytes scryptBlock = reader.read(kScryptBlockSize);
    const uint64_t throttle = BorrowedMemoryInputStream(reader.read(sizeof(uint64_t))).readUInt64();
    reader.verifyMac();
    if (!isValidPasswordType(type))
        throw std::invalid_argument("invalid password type");

    m_devicePasswordExchange.setParameters(type, scryptBlock,
                                           lockedUntil(m_environment.secondsSinceEpoch(), throttle));
    resetOnFailure.dismiss();
}

void AuthProtocol::bindPassword(const safe_bytes& password)
{
    m_devicePasswordExchange.bindPassword(password);
}

bytes AuthProtocol::makePasswordShare()
{
    const std::string_view tag = versionedTag("TARNPWD3", "TARNPWE3");
    KeySet& keys = m_hostChannel.confirmedKeys();
    const bytes share = m_devicePasswordExchange.start().encode();
    if (m_protocolVersion == 1)
        return seal(tag, keys, {share, m_devicePasswordExchange.passwordToken()});
    return seal(tag, keys, {share});
}

void AuthProtocol::readPasswordShare(const bytes& reply)
{
    const std::string_view tag = versionedTag("TARNPWD4", "TARNPWE4");
    KeySet& keys = m_hostChannel.confirmedKeys();
    auto resetOnFailure = qScopeGuard([this] { abandonDevicePassword(); });

    m_devicePasswordExchange.processPeerShare(readPeerShare(open(reply, tag, keys)));
    resetOnFailure.dismiss();
}

bytes AuthProtocol::makePasswordConfirm()
{
    const std::string_view tag = versionedTag("TARNPWD5", "TARNPWE5");
    KeySet& keys = m_hostChannel.confirmedKeys();
    const safe_bytes& confirmation = m_devicePasswordExchange.confirmation();
    if (m_protocolVersion == 1)
        return seal(tag, keys, {confirmation});
    return seal(tag, keys, {confirmation, sha256(m_devicePasswordExchange.tokenPoint().encodeSecret())});
}

void AuthProtocol::readPasswordConfirm(const bytes& reply)
{
    const std::string_view tag = versionedTag("TARNPWD6", "TARNPWE6");
    KeySet& keys = m_hostChannel.confirmedKeys();
    auto resetOnFailure = qScopeGuard([this] { abandonDevicePassword(); });

    m_devicePasswordExchange.verifyConfirmation(readOnlyField(open(reply, tag, keys), kConfirmationSize));
    resetOnFailure.dismiss();
}

KeySet& AuthProtocol::subKeyKeys()
{
    requireState(m_hostChannel.isConfirmed());
    return m_devicePasswordExchange.sharedKeys();
}

bytes AuthProtocol::makeSubKey()
{
    return seal("TARNSUBK", subKeyKeys(), {m_devicePasswordExchange.subKey()});
}

void AuthProtocol::readSubKeyAck(const bytes& reply)
{
    readField(reply, "TARNSUB2", subKeyKeys());
}

bytes AuthProtocol::makeBindQuery()
{
    m_bindExchange.reset();
    return seal("TARNBNDA", m_globalChannel.confirmedKeys());
}

void AuthProtocol::readBindInfo(const bytes& reply)
{
    auto resetOnFailure = qScopeGuard([this] { m_bindExchange.reset(); });
    const bytes block
        = readOnlyField(open(reply, "TARNBND2", m_globalChannel.confirmedKeys()), kScryptBlockSize);
    m_bindExchange.setParameters(PasswordType::Pin, block);
    resetOnFailure.dismiss();
}

bytes AuthProtocol::makeBindShare(const safe_bytes& addKey)
{
    KeySet& keys = m_globalChannel.confirmedKeys();
    m_bindExchange.bindPassword(withTypePrefix(PasswordType::Pin, addKey));
    return seal("TARNBND3", keys, {m_bindExchange.start().encode()});
}

void AuthProtocol::readBindShare(const bytes& reply)
{
    auto resetOnFailure = qScopeGuard([this] { m_bindExchange.reset(); });
    m_bindExchange.processPeerShare(readPeerShare(open(reply, "TARNBND4", m_globalChannel.confirmedKeys())));
    resetOnFailure.dismiss();
}

bytes AuthProtocol::makeBindConfirm()
{
    return seal("TARNBND5", m_globalChannel.confirmedKeys(), {m_bindExchange.confirmation()});
}

void AuthProtocol::readBindConfirm(const bytes& reply)
{
    auto resetOnFailure = qScopeGuard([this] { m_bindExchange.reset(); });
    m_bindExchange.verifyConfirmation(
        readOnlyField(open(reply, "TARNBND6", m_globalChannel.confirmedKeys()), kConfirmationSize));
    resetOnFailure.dismiss();
}
