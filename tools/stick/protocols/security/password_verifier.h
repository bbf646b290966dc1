#pragma once

#include <QByteArray>

/// The verifier's side of one SPAKE2+ run.
class PasswordVerifier {
public:
    /// The product's seeds of the points M and N.
    struct PointSeeds {
        QByteArray m;
        QByteArray n;

        static PointSeeds ofProduct();
    };

    /// `typedPassword` begins with the byte of its type. `N` is scrypt's cost.
    PasswordVerifier(const QByteArray& serialHash, const QByteArray& typedPassword, quint32 N,
                     PointSeeds seeds = PointSeeds::ofProduct());

    /// The 48 bytes that tell the host how to hash the password.
    QByteArray scryptBlock() const;
    /// Takes the host's X and returns our Y.
    QByteArray answerShare(const QByteArray& X);

    // These follow `answerShare`.
    bool hasShare() const { return !m_Y.isEmpty(); }
    QByteArray hostConfirmation() const;
    QByteArray ownConfirmation() const;
    QByteArray sharedKeys() const;
    QByteArray tokenProof() const;
    QByteArray token() const { return m_hash.mid(80, 32); }
    QByteArray subKey() const { return m_hash.mid(112, 32); }

private:
    QByteArray maskPoint(const QByteArray& seed) const;
    QByteArray confirmationKeys() const;

    QByteArray m_serialHash;
    PointSeeds m_seeds;
    QByteArray m_password;
    QByteArray m_salt;
    quint32 m_cost;
    QByteArray m_hash;
    QByteArray m_X;
    QByteArray m_Y;
    QByteArray m_mainKey;
};
