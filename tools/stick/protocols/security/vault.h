#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// What a stick remembers about its owner and its hosts, across pulls and runs. Being test equipment, it
/// keeps even the password in the clear.
class Vault {
public:
    struct Host {
        QByteArray id;
        QByteArray publicKey;
        QByteArray bindingKey;
        QByteArray ownScalar; ///< the stick's P-256 key towards this host
    };

    explicit Vault(QString path);

    /// Draws the stick's half of a binding, and returns its point followed by its random.
    QByteArray addHost(const QByteArray& id, const QByteArray& publicKey, const QByteArray& hostRandom,
                       const QString& name);
    std::optional<Host> host(const QByteArray& id) const;
    QStringList hostNames() const;
    void forgetHosts();

    /// An empty password makes the stick ownerless.
    void setPassword(quint8 type, const QString& password);
    bool hasOwner() const { return !m_values["password"].toString().isEmpty(); }
    quint8 passwordType() const { return quint8(m_values["passwordType"].toInt()); }
    QByteArray typedPassword() const
    {
        return char(passwordType()) + m_values["password"].toString().toUtf8();
    }

    /// From the `maxAttempts`-th failure in a row on, each one locks the stick for `lockoutSeconds`.
    void noteFailure(int maxAttempts, int lockoutSeconds);
    void forgiveFailures();
    qint64 lockedSeconds() const;

    void erase();

private:
    void store(const QJsonObject& changes);

    QString m_path;
    QJsonObject m_values;
};
