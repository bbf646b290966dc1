#include "vault.h"

#include "crypto.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

Vault::Vault(QString path)
    : m_path(std::move(path))
{
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly))
        m_values = QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray Vault::addHost(const QByteArray& id, const QByteArray& publicKey, const QByteArray& hostRandom,
                          const QString& name)
{
    const QByteArray scalar = crypto::Curve::p256().randomScalar();
    const QByteArray ownRandom = crypto::random(32);
    const QByteArray bindingKey = crypto::hkdf({}, hostRandom + ownRandom, "RandomizeKey", 32);

    QJsonObject hosts = m_values.value("hosts").toObject();
    hosts[QString(id.toHex())] = QJsonObject{{"name", name},
                                             {"publicKey", QString(publicKey.toHex())},
                                             {"bindingKey", QString(bindingKey.toHex())},
                                             {"ownScalar", QString(scalar.toHex())}};
    store({{"hosts", hosts}});
    return crypto::Curve::p256().timesGenerator(scalar) + ownRandom;
}

std::optional<Vault::Host> Vault::host(const QByteArray& id) const
{
    const QJsonObject host = m_values["hosts"][QString(id.toHex())].toObject();
    if (host.isEmpty())
        return std::nullopt;
    const auto field
        = [&host](const char* name) { return QByteArray::fromHex(host[name].toString().toLatin1()); };
    return Host{id, field("publicKey"), field("bindingKey"), field("ownScalar")};
}

QStringList Vault::hostNames() const
{
    QStringList names;
    for (const QJsonValue host : m_values["hosts"].toObject())
        names += host["name"].toString();
    return names;
}

void Vault::forgetHosts()
{
    store({{"hosts", QJsonObject()}});
}

void Vault::setPassword(quint8 type, const QString& password)
{
    store({{"passwordType", type}, {"password", password}});
}

void Vault::noteFailure(int maxAttempts, int lockoutSeconds)
{
    const int failures = m_values.value("failures").toInt() + 1;
    const qint64 lockedUntil
        = failures >= maxAttempts ? QDateTime::currentSecsSinceEpoch() + lockoutSeconds : 0;
    store({{"failures", failures}, {"lockedUntil", lockedUntil}});
}

void Vault::forgiveFailures()
{
    store({{"failures", 0}, {"lockedUntil", 0}});
}

qint64 Vault::lockedSeconds() const
{
    return std::max<qint64>(0, m_values["lockedUntil"].toInteger() - QDateTime::currentSecsSinceEpoch());
}

void Vault::erase()
{
    m_values = {};
    store({});
}

void Vault::store(const QJsonObject& changes)
{
    for (const QString& name : changes.keys())
        m_values[name] = changes[name];
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(m_values).toJson()) < 0
        || !file.commit())
        throw std::runtime_error("cannot write " + m_path.toStdString());
}
