#include "device/security/auth_session.h"

#include "core/paths.h"
#include "device/security/auth_protocol.h"
#include "device/security/protocol_errors.h"

#include <QDebug>
#include <QSysInfo>

namespace {

constexpr uint32_t kNewestPasswordVersion = 2;

QByteArray hostName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QByteArray("VsqrrhnHZ") : name.toUtf8();
}

} // namespace

AuthSession::AuthSession(QString serial)
    : m_serial(std::move(serial))
{
}

AuthSession::~AuthSession() = default;

AuthProtocol& AuthSession::protocol()
{
    if (!m_protocol)
        m_protocol = std::make_unique<AuthProtocol>(m_serial.toStdString(), dataRootDir());
    return *m_protocol;
}

QString AuthSession::configurationError()
{
    const std::lock_guard turn(m_turn);
    try {
        protocol();
        return {};
    } catch (const std::exception& error) {
        qWarning("AuthFlow: cannot set up the secure channel: %s", error.what());
        return QString::fromUtf8(error.what());
    }
}

bool AuthSession::isBound()
{
    const std::lock_guard turn(m_turn);
    return !m_hostRefused && HostBindingStore(m_serial).isBound();
}

bool AuthSession::authenticateGlobally(const Exchange& exchange)
{
    const std::lock_guard turn(m_turn);
    if (!replug(exchange))
        return false;
    try {
        protocol().readGlobalAuthReply(exchange(protocol().makeGlobalAuthRequest()));
        protocol().readGlobalAuthConfirm(exchange(protocol().makeGlobalAuthConfirm()));
    } catch (const std::exception& error) {
        qWarning("AuthFlow: Global Auth fail: %s", error.what());
        m_deviceState = StickStateUnreachable;
        return false;
    }
    syncRtc(exchange);
    return refreshDeviceState(exchange);
}

AuthSession::Outcome AuthSession::authenticateHost(const Exchange& exchange)
{
    const std::lock_guard turn(m_turn);
    if (!replug(exchange))
        return Outcome::Failed;
    try {
        runHostAuth(exchange);
    } catch (const UnknownHostError& error) {
        // The binding stays on disk: any stick can claim this serial, and only a new registration replaces
        // it.
        qInfo("AuthFlow: Host Auth refused: %s", error.what());
        m_hostRefused = true;
        return Outcome::Refused;
    } catch (const std::exception& error) {
        qWarning("AuthFlow: Host Auth fail: %s", error.what());
        return Outcome::Failed;
    }
    m_hostRefused = false;
    syncRtc(exchange);
    refreshDeviceState(exchange);
    return Outcome::Accepted;
}

AuthSession::Outcome AuthSession::proveProductKey(const Exchange& exchange, const safe_bytes& seed)
{
    const std::lock_guard turn(m_turn);
    if (!replug(exchange))
        return Outcome::Failed;
    try {
        protocol().setInitKey(seed);
        protocol().readInitAuthReply(exchange(protocol().makeInitAuthRequest()));
        protocol().readInitAuthConfirm(exchange(protocol().makeInitAuthConfirm()));
        return Outcome::Accepted;
    } catch (const std::exception& error) {
        qWarning("AuthFlow: Init Auth fail: %s", error.what());
        return dynamic_cast<const SecurityError*>(&error) ? Outcome::Refused : Outcome::Failed;
    }
}

AuthSession::Outcome AuthSession::proveAddKey(const Exchange& exchange, const safe_bytes& addKey)
{
    const std::lock_guard turn(m_turn);
    Outcome outcome = Outcome::Failed;
    try {
        protocol().readBindInfo(exchange(protocol().makeBindQuery()));
        protocol().readBindShare(exchange(protocol().makeBindShare(addKey)));
        protocol().readBindConfirm(exchange(protocol().makeBindConfirm()));
        if (protocol().bindExchange().isConfirmed())
            return Outcome::Accepted;
        qInfo("AuthFlow: BindPassword Fail: password mistach");
        outcome = Outcome::Refused;
    } catch (const std::exception& error) {
        qInfo("AuthFlow: BindPassword Fail: %s", error.what());
    }
    refreshDeviceState(exchange);
    return outcome;
}

bool AuthSession::addHost(const Exchange& exchange, bool afterInitAuth)
{
    const std::lock_guard turn(m_turn);
    try {
        const bytes request = protocol().makeAddHostRequest(afterInitAuth, asBytes(hostName()));
        protocol().readAddHostReply(exchange(request), afterInitAuth);
    } catch (const std::exception& error) {
        qWarning("AuthFlow: register host fail: %s", error.what());
        return false;
    }
    m_hostRefused = false;
    return true;
}

bool AuthSession::clearDevice(const Exchange& exchange)
{
    const std::lock_guard turn(m_turn);
    try {
        protocol().readClearReply(exchange(protocol().makeClearRequest()));
    } catch (const std::exception& error) {
        qWarning("AuthFlow: Factory Reset fail: %s", error.what());
        return false;
    }
    // A stick that acknowledged and then fell silent is restarting.
    if (!refreshDeviceState(exchange) || m_deviceState == StickStateNew
        || m_deviceState == StickStateResetPending)
        return true;
    qWarning("AuthFlow: Factory Reset finished with unexpected device state: %d", deviceState());
    return false;
}

bool AuthSession::bootByHost(const Exchange& exchange)
{
    const std::lock_guard turn(m_turn);
    return bootDevice(exchange, true);
}

AuthSession::PasswordRequest AuthSession::queryPassword(const Exchange& exchange)
{
    const std::lock_guard turn(m_turn);
    try {
        runPasswordQuery(exchange);
    } catch (const std::exception& error) {
        qInfo("AuthFlow: PasswordAuth prepare Fail: %s", error.what());
    }
    return m_passwordRequest;
}

bool AuthSession::unlockAndBoot(const Exchange& exchange, safe_bytes password)
{
    const std::lock_guard turn(m_turn);
    if (!isValidPasswordType(m_passwordRequest.type)) {
        qWarning("AuthFlow: enterComplete invalid password type");
        return false;
    }
    try {
        runPasswordExchange(exchange, std::move(password));
    } catch (const std::exception& error) {
        qWarning("AuthFlow: PasswordAuth Fail: %s", error.what());
        return false;
    }
    return bootDevice(exchange, false);
}

bool AuthSession::replug(const Exchange& exchange)
{
    try {
        protocol().readChannelResetReply(exchange(protocol().makeChannelResetRequest()));
        return true;
    } catch (const std::exception& error) {
        qWarning("AuthFlow: Replug fail: %s", error.what());
        m_deviceState = StickStateUnreachable;
        return false;
    }
}

void AuthSession::runHostAuth(const Exchange& exchange)
{
    protocol().bindingStore().reload(); // `deleteHostBinding` works behind our back
    protocol().readHostAuthReply(exchange(protocol().makeHostAuthRequest()));
    protocol().readHostAuthConfirm(exchange(protocol().makeHostAuthConfirm()));
}

void AuthSession::runPasswordQuery(const Exchange& exchange)
{
    // While the unlock page waited, an abandoned factory reset may have closed the host channel.
    if (!protocol().hostChannel().isConfirmed() && replug(exchange))
        runHostAuth(exchange);
    requireState(protocol().hostChannel().isConfirmed());

    const uint32_t version = std::min(authProtocolVersion(exchange), kNewestPasswordVersion);
    if (version == 0)
        return;
    protocol().readPasswordInfo(exchange(protocol().makePasswordQuery(static_cast<int>(version))));
    const PasswordExchange& answer = protocol().devicePasswordExchange();
    m_passwordRequest = {answer.passwordType(), answer.passwordThrottle()};
}

void AuthSession::runPasswordExchange(const Exchange& exchange, safe_bytes password)
{
    if (protocol().devicePasswordExchange().state() != PasswordExchange::State::ParametersKnown)
        runPasswordQuery(exchange);
    protocol().bindPassword(withTypePrefix(m_passwordRequest.type, password));
    password.clear();

    protocol().readPasswordShare(exchange(protocol().makePasswordShare()));
    protocol().readPasswordConfirm(exchange(protocol().makePasswordConfirm()));
    if (!protocol().devicePasswordExchange().isConfirmed())
        throw std::runtime_error("password mistach");
    protocol().readSubKeyAck(exchange(protocol().makeSubKey()));
}

bool AuthSession::bootDevice(const Exchange& exchange, bool byHost)
{
    try {
        protocol().readBootReply(exchange(protocol().makeBootRequest(byHost)), byHost);
        protocol().resetChannels(); // the stick forgets these keys as it boots
        return true;
    } catch (const std::exception& error) {
        qWarning("%s %s", byHost ? "boot by host failed:" : "boot failed:", error.what());
        return false;
    }
}

void AuthSession::syncRtc(const Exchange& exchange)
{
    try {
        protocol().readRtcReply(exchange(protocol().makeRtcRequest()));
    } catch (const std::exception& error) {
        qWarning("AuthFlow: Sync RTC failed: %s", error.what());
    }
}

bool AuthSession::refreshDeviceState(const Exchange& exchange)
{
    try {
        m_deviceState = protocol().readStateReply(exchange(protocol().makeStateRequest()));
        return true;
    } catch (const std::exception& error) {
        qWarning("AuthFlow: Refresh device state failed %s", error.what());
        return false;
    }
}

uint32_t AuthSession::authProtocolVersion(const Exchange& exchange)
{
    try {
        if (!m_version)
            m_version = protocol().readVersionReply(exchange(protocol().makeVersionRequest()));
    } catch (const std::exception& error) {
        qInfo("get version fail: %s", error.what());
        m_version = 1;
    }
    return *m_version;
}
