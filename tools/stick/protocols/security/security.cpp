// The stick's end of the secure channel. docs/protocol.md has the formats, README.md the settings.

#include "../../stick.h"
#include "crypto.h"
#include "password_verifier.h"
#include "secure_request.h"
#include "vault.h"

#include <QJsonArray>

namespace {

constexpr qsizetype kPointSize = 65;

void refuseUnless(bool allowed, const char* reason)
{
    if (!allowed)
        throw Refusal(reason);
}

class Security : public QObject {
public:
    explicit Security(Stick& stick);

private:
    /// Which keys sealed a request. A handshake's keys count as `Unconfirmed` until its second exchange.
    enum Keys {
        GlobalBase,
        InitBase,
        Unconfirmed,
        GlobalAuth,
        InitAuth,
        HostAuth,
        AddKeyShared,
        PasswordShared
    };
    enum State : quint8 { New = 2, Owned = 3, AddKeyIssued = 4, ResetPending = 7 };

    struct Route {
        QList<Keys> accepted;
        QByteArray (Security::*handle)(SecureRequest&);
    };
    static const QMap<QByteArray, Route> kRoutes;

    /// Lost at every channel reset, new handshake and pull.
    struct Conversation {
        QMap<Keys, QByteArray> keys;
        Keys opening = GlobalAuth; ///< what the handshake under way will become
        QByteArray points;         ///< its two ephemeral points
        std::optional<Vault::Host> host;
        std::optional<PasswordVerifier> verifier;
        bool tokenIsRight = false;
        bool hasSubKey = false;
        bool restartsAfterState = false;
    };

    void applySetting(const QString& name);
    void addControls();
    QString text(const QString& name) const { return m_stick.setting(name).toVariant().toString(); }
    int number(const QString& name) const { return m_stick.setting(name).toInt(); }
    QByteArray serialHash() const { return crypto::sha256(m_stick.serial().toUtf8()); }
    State state() const;
    void forgetConversation();

    QByteArray answer(const QByteArray& frame);
    QByteArray dispatch(SecureRequest& request, Keys keys);

    QByteArray resetChannel(SecureRequest& request);
    QByteArray agreeKeys(const QByteArray& hostPoint, Keys opening, const QByteArray& info,
                         const QByteArray& salt = {});
    void confirmKeys(Keys expected);
    QByteArray openHandshake(SecureRequest& request);
    QByteArray confirmHandshake(SecureRequest& request);
    QByteArray openHostAuth(SecureRequest& request);
    QByteArray confirmHostAuth(SecureRequest& request);
    QByteArray addHost(SecureRequest& request);

    PasswordVerifier& verifier();
    QByteArray describeAddKey(SecureRequest& request);
    QByteArray shareAddKey(SecureRequest& request);
    QByteArray confirmAddKey(SecureRequest& request);
    bool isVersion1(const SecureRequest& request) const;
    QByteArray describePassword(SecureRequest& request);
    QByteArray sharePassword(SecureRequest& request);
    QByteArray confirmPassword(SecureRequest& request);
    QByteArray takeSubKey(SecureRequest& request);

    QByteArray setClock(SecureRequest& request);
    QByteArray tellState(SecureRequest& request);
    QByteArray tellVersion(SecureRequest& request);
    QByteArray boot(SecureRequest& request);
    QByteArray clear(SecureRequest& request);

    Stick& m_stick;
    Vault m_vault;
    Conversation m_now;
    Keys m_requestKeys = GlobalBase;
    quint32 m_lastCounter = 0;
    QByteArray m_addKey;
    int m_addKeyFailures = 0;
    bool m_resetPending = false;
};

const QMap<QByteArray, Security::Route> Security::kRoutes{
    {"TARNRPLG", {{GlobalBase}, &Security::resetChannel}},
    {"TARNGLBA", {{GlobalBase}, &Security::openHandshake}},
    {"TARNGLB3", {{Unconfirmed}, &Security::confirmHandshake}},
    {"TARNRECA", {{InitBase}, &Security::openHandshake}},
    {"TARNREC3", {{Unconfirmed}, &Security::confirmHandshake}},
    {"TARNHSTA", {{GlobalBase}, &Security::openHostAuth}},
    {"TARNHST3", {{Unconfirmed}, &Security::confirmHostAuth}},
    {"TARNADD1", {{InitAuth, AddKeyShared}, &Security::addHost}},
    {"TARNBNDA", {{GlobalAuth}, &Security::describeAddKey}},
    {"TARNBND3", {{GlobalAuth}, &Security::shareAddKey}},
    {"TARNBND5", {{GlobalAuth}, &Security::confirmAddKey}},
    {"TARNPWDA", {{HostAuth}, &Security::describePassword}},
    {"TARNPWD3", {{HostAuth}, &Security::sharePassword}},
    {"TARNPWE3", {{HostAuth}, &Security::sharePassword}},
    {"TARNPWD5", {{HostAuth}, &Security::confirmPassword}},
    {"TARNPWE5", {{HostAuth}, &Security::confirmPassword}},
    {"TARNSUBK", {{PasswordShared}, &Security::takeSubKey}},
    {"TARNRTC1", {{GlobalAuth, InitAuth, HostAuth}, &Security::setClock}},
    {"TARNSTAT", {{GlobalAuth, InitAuth, HostAuth}, &Security::tellState}},
    {"TARNAPV1", {{GlobalAuth, InitAuth, HostAuth}, &Security::tellVersion}},
    {"TARNBOOT", {{HostAuth, PasswordShared}, &Security::boot}},
    {"TARNCLER", {{InitAuth}, &Security::clear}},
};

Security::Security(Stick& stick)
    : m_stick(stick)
    , m_vault(stick.folder("security").filePath("vault.json"))
{
    stick.setDefault("productKey", QString(crypto::sha256(serialHash()).left(24).toHex().toUpper()));
    stick.setDefault("passwordType", "pin");
    stick.setDefault("passwordVersion", 2);
    stick.setDefault("scryptN", 4096);
    stick.setDefault("maxAttempts", 5);
    stick.setDefault("lockoutSeconds", 30);
    applySetting("password");
    applySetting("addKey");
    forgetConversation();
    addControls();

    stick.onSecureMessage([this](const QByteArray& frame) { return answer(frame); });
    connect(&stick, &Stick::settingChanged, this, &Security::applySetting);
    connect(&stick, &Stick::modeChanged, this, [this] {
        m_resetPending = false;
        forgetConversation();
    });
}

void Security::applySetting(const QString& name)
{
    if ((name == "password" || name == "passwordType") && !m_stick.setting("password").isUndefined()) {
        const QStringList types{"none", "text", "pin", "pattern"};
        m_vault.setPassword(quint8(types.indexOf(text("passwordType"))), text("password"));
    } else if (name == "addKey") {
        m_addKey = text("addKey").toUtf8();
        m_addKeyFailures = 0;
    }
}

void Security::addControls()
{
    m_stick.onControl("security", [this](const QJsonObject&) {
        return QJsonObject{{"productKey", text("productKey")},
                           {"state", state()},
                           {"hosts", QJsonArray::fromStringList(m_vault.hostNames())},
                           {"lockedSeconds", m_vault.lockedSeconds()}};
    });
    m_stick.onControl("add-host", [this](const QJsonObject& arguments) {
        const auto hex
            = [&](const char* name) { return QByteArray::fromHex(arguments[name].toString().toLatin1()); };
        const QByteArray half
            = m_vault.addHost(hex("id"), hex("publicKey"), hex("random"), arguments["name"].toString());
        return QJsonObject{{"point", QString(half.left(kPointSize).toHex())},
                           {"random", QString(half.mid(kPointSize).toHex())}};
    });
    m_stick.onControl("forget-hosts", [this](const QJsonObject&) {
        m_vault.forgetHosts();
        return QJsonObject();
    });
    m_stick.onControl("end-lockout", [this](const QJsonObject&) {
        m_vault.forgiveFailures();
        return QJsonObject();
    });
}

Security::State Security::state() const
{
    if (m_resetPending)
        return ResetPending;
    if (!m_addKey.isEmpty())
        return AddKeyIssued;
    return m_vault.hasOwner() ? Owned : New;
}

void Security::forgetConversation()
{
    const QByteArray constant
        = QByteArray::fromHex(Stick::productValue("security/channelConstant").toByteArray());
    const QByteArray seed = QByteArray::fromHex(text("productKey").toLatin1());
    m_now = {};
    m_now.keys[GlobalBase] = crypto::hkdf(serialHash(), constant, "GlobalKey", 64);
    m_now.keys[InitBase] = crypto::hkdf(serialHash(), seed, "InitKey", 64);
}

QByteArray Security::answer(const QByteArray& frame)
{
    if (frame.size() != SecureRequest::kFrameSize)
        throw std::invalid_argument("a secure message of the wrong size");
    try {
        for (const Keys keys : m_now.keys.keys()) {
            if (std::optional<SecureRequest> request = SecureRequest::open(frame, m_now.keys[keys]))
                return dispatch(*request, keys);
        }
        throw Refusal("unknown keys");
    } catch (const Refusal& refusal) {
        m_stick.record("refusal", {{"reason", refusal.what()}});
        return crypto::random(SecureRequest::kFrameSize);
    }
}

QByteArray Security::dispatch(SecureRequest& request, Keys keys)
{
    m_stick.record("secure", {{"tag", QString(request.tag())}});
    const Route route = kRoutes.value(request.tag());
    if (!route.accepted.contains(keys) || request.counter() % 2 != 0)
        throw std::invalid_argument("unexpected " + request.tag().toStdString());

    const bool startsAfresh = keys == GlobalBase || keys == InitBase;
    // A host that lost our reply uses its counter again.
    refuseUnless(startsAfresh || qint32(request.counter() - m_lastCounter) >= 0, "replay");
    m_lastCounter = request.counter();
    m_requestKeys = keys;
    return (this->*route.handle)(request);
}

QByteArray Security::resetChannel(SecureRequest& request)
{
    forgetConversation();
    return request.replyWithoutMac("TARNRPL2");
}

/// Returns the stick's ephemeral point.
QByteArray Security::agreeKeys(const QByteArray& hostPoint, Keys opening, const QByteArray& info,
                               const QByteArray& salt)
{
    const auto curve = crypto::Curve::secp256k1();
    const QByteArray scalar = curve.randomScalar();
    const QByteArray ownPoint = curve.timesGenerator(scalar);
    forgetConversation();
    m_now.keys[Unconfirmed] = crypto::hkdf(salt, curve.times(scalar, hostPoint).mid(1, 32), info, 64);
    m_now.opening = opening;
    m_now.points = hostPoint + ownPoint;
    return ownPoint;
}

void Security::confirmKeys(Keys expected)
{
    refuseUnless(m_now.opening == expected, "another handshake is under way");
    m_now.keys.insert(expected, m_now.keys.take(Unconfirmed));
}

QByteArray Security::openHandshake(SecureRequest& request)
{
    const QByteArray hostPoint = request.take(kPointSize);
    request.checkMac();
    if (request.tag() == "TARNGLBA")
        return request.reply("TARNGLB2", agreeKeys(hostPoint, GlobalAuth, "GlobalAuth"), hostPoint);
    return request.reply("TARNREC2", agreeKeys(hostPoint, InitAuth, "InitAuth"), hostPoint);
}

QByteArray Security::confirmHandshake(SecureRequest& request)
{
    const bool global = request.tag() == "TARNGLB3";
    request.checkMac(m_now.points, m_now.keys[global ? GlobalBase : InitBase]);
    confirmKeys(global ? GlobalAuth : InitAuth);
    return request.reply(global ? "TARNGLB4" : "TARNREC4");
}

QByteArray Security::openHostAuth(SecureRequest& request)
{
    const QByteArray hostPoint = request.take(kPointSize);
    const std::optional<Vault::Host> host = m_vault.host(request.take(32));
    request.checkMac();
    if (!host)
        return request.reply("TARNHST2", QByteArray(1 + kPointSize, 0), hostPoint);

    const QByteArray ownPoint = agreeKeys(hostPoint, HostAuth, "HostAuth", host->bindingKey);
    m_now.host = host;
    return request.reply("TARNHST2", '\1' + ownPoint, hostPoint);
}

QByteArray Security::confirmHostAuth(SecureRequest& request)
{
    const QByteArray signature = request.take(64);
    request.checkMac();
    refuseUnless(m_now.host.has_value(), "another handshake is under way");
    const QByteArray transcript = serialHash() + m_now.host->id + m_now.points;
    refuseUnless(crypto::verify(m_now.host->publicKey, "TARNHST3" + transcript, signature),
                 "wrong signature");
    confirmKeys(HostAuth);

    const bool forges = m_stick.setting("forgeSignature").toBool();
    const QByteArray scalar = forges ? crypto::Curve::p256().randomScalar() : m_now.host->ownScalar;
    return request.reply("TARNHST4", crypto::sign(scalar, "TARNHST4" + transcript));
}

QByteArray Security::addHost(SecureRequest& request)
{
    const QByteArray hostRandom = request.take(32);
    const QByteArray publicKey = request.take(kPointSize);
    const QByteArray id = request.take(32);
    const QByteArray name = request.take(wire::Reader(request.take(4)).le<quint32>());
    request.checkMac();
    if (m_requestKeys == AddKeyShared)
        m_addKey.clear();
    return request.reply("TARNADD2", m_vault.addHost(id, publicKey, hostRandom, QString::fromUtf8(name)));
}

PasswordVerifier& Security::verifier()
{
    refuseUnless(m_now.verifier.has_value(), "no password exchange is under way");
    return *m_now.verifier;
}

QByteArray Security::describeAddKey(SecureRequest& request)
{
    request.checkMac();
    refuseUnless(!m_addKey.isEmpty(), "no add key");
    m_now.verifier.emplace(serialHash(), '\2' + m_addKey, number("scryptN"));
    return request.reply("TARNBND2", verifier().scryptBlock());
}

QByteArray Security::shareAddKey(SecureRequest& request)
{
    const QByteArray X = request.take(kPointSize);
    request.checkMac();
    return request.reply("TARNBND4", verifier().answerShare(X));
}

QByteArray Security::confirmAddKey(SecureRequest& request)
{
    const QByteArray confirmation = request.take(32);
    request.checkMac();
    if (verifier().hasShare() && confirmation == verifier().hostConfirmation()) {
        m_now.keys[AddKeyShared] = verifier().sharedKeys();
        return request.reply("TARNBND6", verifier().ownConfirmation());
    }
    m_now.verifier.reset();
    if (++m_addKeyFailures >= number("maxAttempts"))
        m_addKey.clear();
    return request.reply("TARNBND6", crypto::random(32));
}

bool Security::isVersion1(const SecureRequest& request) const
{
    const bool version1 = request.tag().startsWith("TARNPWD");
    refuseUnless(version1 == (number("passwordVersion") == 1), "wrong password protocol version");
    return version1;
}

QByteArray Security::describePassword(SecureRequest& request)
{
    request.checkMac();
    m_now.verifier.emplace(serialHash(), m_vault.typedPassword(), number("scryptN"));
    return request.reply("TARNPWD2", char(m_vault.passwordType()) + verifier().scryptBlock()
                                         + wire::le(m_vault.lockedSeconds()));
}

QByteArray Security::sharePassword(SecureRequest& request)
{
    const bool version1 = isVersion1(request);
    const QByteArray X = request.take(kPointSize);
    const QByteArray token = request.take(version1 ? 32 : 0);
    request.checkMac();
    refuseUnless(m_vault.lockedSeconds() == 0, "locked");

    const QByteArray Y = verifier().answerShare(X);
    m_now.tokenIsRight = token == verifier().token();
    return request.reply(version1 ? "TARNPWD4" : "TARNPWE4", Y);
}

QByteArray Security::confirmPassword(SecureRequest& request)
{
    const bool version1 = isVersion1(request);
    const QByteArray confirmation = request.take(32);
    const QByteArray tokenProof = request.take(version1 ? 0 : 32);
    request.checkMac();
    refuseUnless(verifier().hasShare(), "no share yet");

    const QByteArray tag = version1 ? "TARNPWD6" : "TARNPWE6";
    const bool tokenIsRight = version1 ? m_now.tokenIsRight : tokenProof == verifier().tokenProof();
    if (tokenIsRight && confirmation == verifier().hostConfirmation()) {
        m_vault.forgiveFailures();
        m_now.keys[PasswordShared] = verifier().sharedKeys();
        return request.reply(tag, verifier().ownConfirmation());
    }
    m_now.verifier.reset();
    m_vault.noteFailure(number("maxAttempts"), number("lockoutSeconds"));
    return request.reply(tag, crypto::random(32));
}

QByteArray Security::takeSubKey(SecureRequest& request)
{
    const QByteArray subKey = request.take(32);
    request.checkMac();
    refuseUnless(subKey == verifier().subKey(), "wrong sub-key");
    m_now.hasSubKey = true;
    return request.reply("TARNSUB2");
}

QByteArray Security::setClock(SecureRequest& request)
{
    const auto seconds = wire::Reader(request.take(8)).le<qint64>();
    request.checkMac();
    m_stick.record("clock", {{"seconds", seconds}});
    return request.reply("TARNRTC2");
}

QByteArray Security::tellState(SecureRequest& request)
{
    request.checkMac();
    if (m_now.restartsAfterState)
        m_stick.restartInto(Stick::Mode::Storage);
    return request.reply("TARNSTA2", wire::le(quint8(m_stick.setting("state").toInt(state()))));
}

QByteArray Security::tellVersion(SecureRequest& request)
{
    request.checkMac();
    return request.reply("TARNAPV2", wire::le(number("passwordVersion")));
}

QByteArray Security::boot(SecureRequest& request)
{
    request.checkMac();
    refuseUnless(m_requestKeys == HostAuth ? !m_vault.hasOwner() : m_now.hasSubKey, "not unlocked");
    m_stick.restartInto(Stick::Mode::Os);
    return request.reply("TARNBOO2");
}

QByteArray Security::clear(SecureRequest& request)
{
    request.checkMac();
    m_vault.erase();
    m_addKey.clear();
    // A running system waits for the host's reboot call.
    m_resetPending = m_stick.mode() == Stick::Mode::Os;
    m_now.restartsAfterState = !m_resetPending;
    return request.reply("TARNCLE2");
}

const RegisterProtocol<Security> registration;

} // namespace

PasswordVerifier::PointSeeds PasswordVerifier::PointSeeds::ofProduct()
{
    const auto seed
        = [](const char* key) { return QByteArray::fromHex(Stick::productValue(key).toByteArray()); };
    return {seed("security/pointSeedM"), seed("security/pointSeedN")};
}
