#include "secure_request.h"

#include "crypto.h"

namespace {
constexpr qsizetype kPlaintextSize = 4068;
}

std::optional<SecureRequest> SecureRequest::open(const QByteArray& frame, const QByteArray& keys)
{
    const std::optional<QByteArray> plaintext = crypto::unseal(keys.left(32), frame);
    if (!plaintext)
        return std::nullopt;
    return SecureRequest(*plaintext, keys);
}

SecureRequest::SecureRequest(const QByteArray& plaintext, const QByteArray& keys)
    : m_keys(keys)
    , m_reader(plaintext)
    , m_tag(take(8))
    , m_counter(wire::Reader(take(4)).le<quint32>())
{
}

QByteArray SecureRequest::take(qsizetype size)
{
    m_taken += m_reader.take(size);
    return m_taken.right(size);
}

void SecureRequest::checkMac(const QByteArray& unsent, const QByteArray& otherMacKeys)
{
    const QByteArray key = (otherMacKeys.isEmpty() ? m_keys : otherMacKeys).right(32);
    if (m_reader.take(32) != crypto::hmac(key, m_taken + unsent))
        throw std::invalid_argument("wrong MAC in " + m_tag.toStdString());
}

QByteArray SecureRequest::reply(const QByteArray& tag, const QByteArray& fields,
                                const QByteArray& unsent) const
{
    const QByteArray mac = crypto::hmac(m_keys.right(32), tag + wire::le(m_counter + 1) + unsent + fields);
    return replyWithoutMac(tag, fields + mac);
}

QByteArray SecureRequest::replyWithoutMac(const QByteArray& tag, const QByteArray& payload) const
{
    const QByteArray plaintext = tag + wire::le(m_counter + 1) + payload;
    return crypto::seal(m_keys.left(32), plaintext + crypto::random(kPlaintextSize - plaintext.size()));
}
