#include "password_verifier.h"

#include "../../wire.h"
#include "crypto.h"

#include <QByteArrayList>

namespace {

constexpr quint32 kScryptR = 8;
constexpr quint32 kScryptP = 1;

const crypto::Curve kCurve = crypto::Curve::secp256k1();

} // namespace

PasswordVerifier::PasswordVerifier(const QByteArray& serialHash, const QByteArray& typedPassword, quint32 N,
                                   PointSeeds seeds)
    : m_serialHash(serialHash)
    , m_seeds(std::move(seeds))
    , m_password(typedPassword)
    , m_salt(crypto::random(32))
    , m_cost(N)
{
}

QByteArray PasswordVerifier::scryptBlock() const
{
    return wire::sized(m_salt) + wire::le(m_cost) + wire::le(kScryptR) + wire::le(kScryptP);
}

QByteArray PasswordVerifier::answerShare(const QByteArray& X)
{
    m_hash = crypto::scrypt(m_password, m_salt, m_cost, kScryptR, kScryptP, 144);
    const QByteArray w0 = kCurve.reduce(m_hash.left(40));
    const QByteArray L = kCurve.timesGenerator(kCurve.reduce(m_hash.mid(40, 40)));
    const QByteArray M = maskPoint(m_seeds.m);
    const QByteArray N = maskPoint(m_seeds.n);

    const QByteArray y = kCurve.randomScalar();
    const QByteArray Z = kCurve.times(y, kCurve.add(X, kCurve.negate(kCurve.times(w0, M))));
    m_X = X;
    m_Y = kCurve.add(kCurve.timesGenerator(y), kCurve.times(w0, N));

    QByteArray transcript;
    for (const QByteArray& item :
         QByteArrayList{"", "", m_serialHash, M, N, X, m_Y, Z, kCurve.times(y, L), w0})
        transcript += wire::le<qint64>(item.size()) + item;
    m_mainKey = crypto::sha256(transcript);
    return m_Y;
}

QByteArray PasswordVerifier::hostConfirmation() const
{
    return crypto::hmac(confirmationKeys().left(32), m_Y);
}

QByteArray PasswordVerifier::ownConfirmation() const
{
    return crypto::hmac(confirmationKeys().right(32), m_X);
}

QByteArray PasswordVerifier::sharedKeys() const
{
    return crypto::hkdf({}, m_mainKey, "SharedKey", 64);
}

QByteArray PasswordVerifier::tokenProof() const
{
    return crypto::sha256(kCurve.times(token(), m_Y));
}

QByteArray PasswordVerifier::confirmationKeys() const
{
    return crypto::hkdf({}, m_mainKey, "ConfirmationKeys", 64);
}

QByteArray PasswordVerifier::maskPoint(const QByteArray& seed) const
{
    QByteArray link = seed + m_serialHash;
    while (true) {
        link = crypto::sha256(link);
        const QByteArray compressed = char(2 + (link[0] & 1)) + link.mid(1) + crypto::sha256(link).left(1);
        if (const std::optional<QByteArray> point = kCurve.normalise(compressed))
            return *point;
    }
}
