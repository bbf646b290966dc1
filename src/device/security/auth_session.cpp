#include "device/security/auth_session.h"

#include "core/paths.h"
#include "device/security/auth_protocol.h"
#include "device/security/crypto/scrypt.h"
#include "device/security/protocol_errors.h"

#include <QDebug>
#include <QSysInfo>

namespace {

constexpr uint32_t kNewestPasswordVersion = 2;
/// How often the host asks a question whose answer it acts on before it takes the stick for silent.
constexpr int kAsksPerQuestion = 3;

/// Asks the question that `ask` sends and reads until an answer can be read. A lost answer must not leave
/// the host acting on the one before: it would ask a stick without a password for one, or the reverse.
template <typename Ask>
auto askUntilAnswered(const char* question, Ask ask) -> decltype(ask())
{
    for (int asked = 1;; ++asked) {
        try {
            return ask();
        } catch (const std::exception& error) {
            const bool lostOrSpoilt = dynamic_cast<const TransportError*>(&error)
                                      || dynamic_cast<const SecurityError*>(&error)
                                      || dynamic_cast<const std::invalid_argument*>(&error);
            if (!lostOrSpoilt || asked == kAsksPerQuestion)
                throw;
            qWarning("AuthFlow: no answer to %s could be read (%s); asking again", question, error.what());
        }
    }
}

bool isAffordable(const PasswordExchange& exchange)
{
    const auto& [salt, N, r, p] = exchange.scryptParameters();
    try {
        checkScryptCost(N, r, p);
        return true;
    } catch (const std::invalid_argument& refused) {
        qWarning("AuthFlow: the device asks for a password hash that this host will not compute (N %u, r %u, "
                 "p %u: %s)",
                 N, r, p, refused.what());
        return false;
    }
}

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
    return refreshDeviceState(exchange) ? Outcome::Accepted : Outcome::Failed;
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
        if (!isAffordable(protocol().bindExchange()))
            return Outcome::TooCostly;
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
        forgetUnboundHostKey();
        return false;
    }
    m_hostRefused = false;
    return true;
}

/// The request made a key that no binding uses; the next registration would make another anyway.
void AuthSession::forgetUnboundHostKey()
{
    try {
        if (protocol().bindingStore().state() == HostBindingStore::State::KeyCreated)
            protocol().bindingStore().deleteHostKey();
    } catch (const std::exception& error) {
        qWarning("AuthFlow: cannot delete the key of a registration that failed: %s", error.what());
    }
}

AuthSession::Erasure AuthSession::clearDevice(const Exchange& exchange)
{
    const std::lock_guard turn(m_turn);
    bytes request;
    try {
        request = protocol().makeClearRequest();
    } catch (const std::exception& error) {
        qWarning("AuthFlow: Factory Reset fail: %s", error.what());
        return Erasure::NotDone;
    }
    // Once the request may have reached the stick, only its state tells what happened: a lost or spoilt
    // acknowledgement says nothing either way.
    try {
        protocol().readClearReply(exchange(request));
    } catch (const std::exception& error) {
        qWarning("AuthFlow: Factory Reset unacknowledged: %s", error.what());
    }
    if (!refreshDeviceState(exchange)) {
        qWarning("AuthFlow: Factory Reset unconfirmed: the device may have been erased");
        return Erasure::Unknown;
    }
    if (m_deviceState == StickStateNew || m_deviceState == StickStateResetPending)
        return Erasure::Done;
    qWarning("AuthFlow: Factory Reset finished with unexpected device state: %d", deviceState());
    return Erasure::NotDone;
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
        m_passwordRequest = {}; // what the stick asked before may no longer hold
    }
    return m_passwordRequest;
}

AuthSession::UnlockAttempt AuthSession::unlockAndBoot(const Exchange& exchange, safe_bytes password)
{
    const std::lock_guard turn(m_turn);
    const PasswordType typed = m_passwordRequest.type;
    if (!isValidPasswordType(typed)) {
        qWarning("AuthFlow: enterComplete invalid password type");
        return {UnlockAttempt::Refused, m_passwordRequest};
    }
    try {
        runPasswordQuery(exchange);
        if (!m_passwordRequest.affordable)
            return {UnlockAttempt::TooCostly, m_passwordRequest};
        if (m_passwordRequest.throttle != 0 || m_passwordRequest.type != typed)
            return {UnlockAttempt::Postponed, m_passwordRequest};
        runPasswordExchange(exchange, std::move(password));
    } catch (const TransportError& error) {
        qWarning("AuthFlow: PasswordAuth unanswered: %s", error.what());
        return {UnlockAttempt::Unanswered, m_passwordRequest};
    } catch (const std::exception& error) {
        qWarning("AuthFlow: PasswordAuth Fail: %s", error.what());
        return {UnlockAttempt::Refused, m_passwordRequest};
    }
    // The stick has confirmed the password by now: a boot that fails is not the user's mistake.
    return {bootDevice(exchange, false) ? UnlockAttempt::Booting : UnlockAttempt::Unanswered,
            m_passwordRequest};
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
    askUntilAnswered("PWDA", [&] {
        protocol().readPasswordInfo(exchange(protocol().makePasswordQuery(static_cast<int>(version))));
    });
    const PasswordExchange& answer = protocol().devicePasswordExchange();
    m_passwordRequest = {answer.passwordType(), answer.passwordThrottle(), isAffordable(answer)};
}

void AuthSession::runPasswordExchange(const Exchange& exchange, safe_bytes password)
{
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
        m_deviceState = askUntilAnswered(
            "STAT", [&] { return protocol().readStateReply(exchange(protocol().makeStateRequest())); });
        return true;
    } catch (const std::exception& error) {
        qWarning("AuthFlow: Refresh device state failed %s", error.what());
        m_deviceState = StickStateUnknown;
        return false;
    }
}

/// Only an answer is kept: after a lost one, the next attempt asks again.
uint32_t AuthSession::authProtocolVersion(const Exchange& exchange)
{
    if (m_version)
        return *m_version;
    try {
        m_version = askUntilAnswered(
            "APV1", [&] { return protocol().readVersionReply(exchange(protocol().makeVersionRequest())); });
        return *m_version;
    } catch (const std::exception& error) {
        qInfo("AuthFlow: the stick's version of the password messages could not be read, so this attempt "
              "takes it for 1: %s",
              error.what());
        return 1;
    }
}
