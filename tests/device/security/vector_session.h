#pragma once

#include "device/security/auth_protocol.h"
#include "device/security/crypto/random.h"
#include "device/security/file_key_store.h"

#include <QJsonArray>
#include <QJsonObject>

#include <deque>

bytes fromHex(const QJsonValue& value);

/// Plays one session of secure_channel.json on a real `AuthProtocol`, whose random draws it dictates.
class VectorSession {
public:
    explicit VectorSession(const QString& name);

    AuthProtocol& protocol() { return *m_protocol; }
    const QJsonObject& values() const { return m_session; }
    QJsonArray steps() const { return m_session["steps"].toArray(); }
    int64_t now() const { return m_session["time"].toInteger(1000); }

    bytes makeRequest(const QJsonObject& request);
    void readReply(const QString& tag, const bytes& frame);
    /// Plays everything before the reply with this tag, its request included, and returns that reply.
    QJsonObject playUpTo(const QString& replyTag);

    static bytes frameOf(const QJsonObject& message);
    /// Seals any plaintext with the keys of `message`, using OpenSSL.
    bytes reseal(const QJsonObject& message, const bytes& plaintext) const;
    /// The plaintext of `message` with bytes from `offset` on replaced, and its MAC made right again.
    bytes withField(const QJsonObject& message, size_t offset, const bytes& field) const;

private:
    /// Tells the draws apart by their lengths: a counter, an IV, a scalar or random, or else padding.
    class ScriptedRandom : public Random {
    public:
        int fill(uint8_t* out, size_t length) override;
        std::deque<bytes> planned;
    };

    bytes keyMaterial(const QString& name) const;
    void assumeAuthenticated(SecureChannel& channel, const QString& keys);
    void runBindExchange();
    void plan(const QString& object, std::initializer_list<const char*> names);
    bool afterInitAuth() const { return m_session.contains("host_scalar"); }
    bool bootsByHost() const { return !m_session.contains("exchange"); }

    const QJsonObject m_file;
    const QJsonObject m_session;
    const QString m_folder;
    ScriptedRandom m_random;
    FileKeyStore m_keyStore;
    std::optional<AuthProtocol> m_protocol;
};
