#pragma once

#include <QByteArray>

#include <optional>

/// The stick's cryptography, on OpenSSL so that it shares no code with the host's. Scalars are big-endian and
/// points uncompressed. Bad input throws `std::invalid_argument`.
namespace crypto {

QByteArray random(qsizetype size);
QByteArray sha256(const QByteArray& data);
QByteArray hmac(const QByteArray& key, const QByteArray& data);
QByteArray hkdf(const QByteArray& salt, const QByteArray& secret, const QByteArray& info, qsizetype size);
QByteArray scrypt(const QByteArray& password, const QByteArray& salt, quint32 N, quint32 r, quint32 p,
                  qsizetype size);

/// AES-256-GCM: a random IV, the ciphertext, the tag.
QByteArray seal(const QByteArray& key, const QByteArray& plaintext);
/// Empty when `key` is not the one.
std::optional<QByteArray> unseal(const QByteArray& key, const QByteArray& frame);

class Curve {
public:
    static Curve secp256k1();
    static Curve p256();

    QByteArray randomScalar() const { return reduce(random(40)); }
    QByteArray reduce(const QByteArray& number) const;
    QByteArray timesGenerator(const QByteArray& scalar) const;
    QByteArray times(const QByteArray& scalar, const QByteArray& point) const;
    QByteArray add(const QByteArray& a, const QByteArray& b) const;
    QByteArray negate(const QByteArray& point) const;
    /// The uncompressed form of a point in any form; empty when it is not on the curve.
    std::optional<QByteArray> normalise(const QByteArray& point) const;

private:
    explicit Curve(int id)
        : m_id(id)
    {
    }

    int m_id;
};

/// ECDSA on P-256 over SHA-256, with signatures of r followed by s.
QByteArray sign(const QByteArray& scalar, const QByteArray& data);
bool verify(const QByteArray& point, const QByteArray& data, const QByteArray& signature);

} // namespace crypto
