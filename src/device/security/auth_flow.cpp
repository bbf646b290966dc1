#include "device/security/auth_flow.h"

#include "core/application_info.h"
#include "core/config_manager.h"
#include "device/link/usb_io.h"
#include "device/security/auth_prompts.h"
#include "device/security/auth_session.h"
#include "device/security/host_binding_store.h"
#include "device/security/protocol_errors.h"

#include <QDebug>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPromise>
#include <QScopeGuard>
#include <QThread>

#include <utility>

using Outcome = AuthSession::Outcome;

namespace {

constexpr int kMaxAddKeyAttempts = 5;
constexpr int kMaxRegistrationAttempts = 3;

} // namespace

AuthFlow::AuthFlow(QSharedPointer<UsbIo> usbIo, ConfigManager* config, std::shared_ptr<AuthPrompts> prompts)
    : m_usbIo(std::move(usbIo))
    , m_config(config)
    , m_prompts(std::move(prompts))
    , m_session(std::make_unique<AuthSession>(m_usbIo->serial()))
{
    qRegisterMetaType<uint64_t>("uint64_t");

    // Direct, because the owner emits these on the GUI thread, where the prompts are, and then ends our
    // thread.
    const auto end = [this] {
        m_ended = true;
        if (m_promptOpen)
            m_prompts->dismiss();
    };
    const auto raise = [this] { m_prompts->raiseProductKeyPage(); };
    connect(this, &AuthFlow::signalDelete, this, end, Qt::DirectConnection);
    connect(this, &AuthFlow::signalRaiseSeedWidget, this, raise, Qt::DirectConnection);
}

AuthFlow::~AuthFlow()
{
    emit signalDelete();
}

/// Runs a prompt. When the stick is gone, before or after, the answer is that of a user who cancels.
template <typename Prompt>
auto AuthFlow::ask(Prompt prompt)
{
    using Answer = decltype(prompt());
    if (m_ended)
        return Answer();
    m_promptOpen = true;
    const auto closed = qScopeGuard([this] { m_promptOpen = false; });
    Answer answer = prompt();
    return m_ended ? Answer() : answer;
}

bool AuthFlow::checkBound()
{
    // Behind an open prompt waits a conversation whose keys a new handshake would destroy.
    m_hostJustAccepted = !isBusy() && isBound() && authenticateHost(overUsb()) == Outcome::Accepted;
    return isBound();
}

bool AuthFlow::isBound()
{
    return m_session->isBound();
}

bool AuthFlow::startAuthFlow()
{
    const auto keepAlive = sharedFromThis();
    const bool hostJustAccepted = std::exchange(m_hostJustAccepted, false);
    if (!readyToPrompt())
        return false;

    Outcome outcome = Outcome::Accepted;
    if (!hostJustAccepted)
        outcome = isBound() ? authenticateHost(overUsb()) : Outcome::Refused;
    if (outcome == Outcome::Accepted) {
        emit signalHostBindComplete();
    } else if (outcome == Outcome::Refused) {
        if (!bindHost())
            return false;
        emit signalHostBindComplete();
        outcome = m_session->authenticateHost(overUsb());
    }

    if (outcome == Outcome::Accepted && bootOrAskPassword())
        return true;
    tellUnreachable();
    return false;
}

int AuthFlow::doFactoryReset()
{
    const auto keepAlive = sharedFromThis();
    if (!readyToPrompt())
        return ResetFailed;
    if (!proveProductKey(overUsb(), resetKeyRequest(shownSerialNumber())))
        return ResetCancelled;
    return erase(overUsb());
}

bool AuthFlow::osCheckBound(const Exchange& exchange)
{
    const auto keepAlive = sharedFromThis();
    return !isBusy() && isBound() && authenticateHost(guarded(exchange)) == Outcome::Accepted;
}

bool AuthFlow::osInitAuth(const Exchange& exchange, const QString& serialNumber)
{
    const auto keepAlive = sharedFromThis();
    return readyToPrompt() && proveProductKey(guarded(exchange), resetKeyRequest(serialNumber));
}

int AuthFlow::osDoFactoryReset(const Exchange& exchange)
{
    const auto keepAlive = sharedFromThis();
    return erase(guarded(exchange));
}

/// A reset that the stick left unanswered is remembered on disk, so that the next contact can settle it.
int AuthFlow::erase(const Exchange& exchange)
{
    switch (m_session->clearDevice(exchange)) {
    case AuthSession::Erasure::Done:
        return ResetDone;
    case AuthSession::Erasure::Unknown:
        if (m_config)
            m_config->setFactoryResetUnconfirmed(true);
        return ResetUnconfirmed;
    case AuthSession::Erasure::NotDone:
        break;
    }
    return ResetFailed;
}

/// Also settles a factory reset left unconfirmed. A stick that refuses this host then is taken at its word
/// that it was erased, which a stick that kept its data would not say: the binding and key go.
Outcome AuthFlow::authenticateHost(const Exchange& exchange)
{
    const Outcome outcome = m_session->authenticateHost(exchange);
    if (outcome == Outcome::Failed || !m_config || !m_config->isFactoryResetUnconfirmed())
        return outcome;
    const bool erased = outcome == Outcome::Refused;
    qInfo("AuthFlow: the factory reset left unconfirmed %s", erased ? "erased the device" : "did not happen");
    if (erased && !deleteHostBinding(m_usbIo->serial()))
        return outcome; // asked again at the next contact
    m_config->setFactoryResetUnconfirmed(false);
    emit factoryResetSettled(erased);
    return outcome;
}

int AuthFlow::deviceState() const
{
    return m_session->deviceState();
}

void AuthFlow::enterComplete(safe_bytes password)
{
    using Attempt = AuthSession::UnlockAttempt;
    const auto [result, request] = m_session->unlockAndBoot(overUsb(), std::move(password));
    switch (result) {
    case Attempt::Booting:
        emit signalStartDeviceBoot();
        break;
    case Attempt::Postponed:
        emit displayAuthPage(request.type, request.throttle);
        break;
    case Attempt::TooCostly:
        emit passwordCostRefused();
        break;
    case Attempt::Refused:
        emit isWrongPassword();
        break;
    case Attempt::Unanswered:
        emit passwordUnanswered();
        break;
    }
}

AuthFlow::Exchange AuthFlow::overUsb()
{
    return guarded([this](const bytes& request) { return m_usbIo->exchange(request); });
}

/// Makes every failure of a transport a `TransportError`, and cuts the conversation short once the flow ends.
AuthFlow::Exchange AuthFlow::guarded(Exchange exchange)
{
    return [this, exchange = std::move(exchange)](const bytes& request) {
        if (m_ended)
            throw TransportError("the device is gone");
        bytes reply;
        try {
            reply = exchange(request);
        } catch (const std::exception& error) {
            throw TransportError(error.what());
        }
        if (reply.empty())
            throw TransportError("no reply");
        return reply;
    };
}

/// Runs `work` on the flow's own thread while the GUI goes on painting and serving the other devices, since
/// the stick sets how long some work takes. Empty when the thread ended before it ran.
template <typename Work>
auto AuthFlow::offTheGuiThread(Work work) -> std::optional<decltype(work())>
{
    using Result = decltype(work());
    if (thread() == QThread::currentThread())
        return work();
    m_waiting = true;
    const auto done = qScopeGuard([this] { m_waiting = false; });

    // The promise lives in the queued call alone: should the thread end without serving it, its
    // destruction cancels the future, and the wait ends too.
    auto promise = std::make_shared<QPromise<Result>>();
    const QFuture<Result> future = promise->future();
    QFutureWatcher<Result> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    promise->start();
    QMetaObject::invokeMethod(
        this,
        [promise = std::move(promise), work = std::move(work)] {
            promise->addResult(work());
            promise->finish();
        },
        Qt::QueuedConnection);
    // Input waits, as it does behind a prompt, so that no click begins another conversation meanwhile.
    if (!future.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return future.resultCount() > 0 ? std::optional(future.result()) : std::nullopt;
}

bool AuthFlow::readyToPrompt()
{
    if (isBusy())
        return false;
    const QString error = m_session->configurationError();
    if (!error.isEmpty())
        tell(tr("产品配置不完整，无法连接设备：\n%1").arg(error));
    return error.isEmpty();
}

bool AuthFlow::bindHost()
{
    if (!m_session->authenticateGlobally(overUsb())) {
        tellUnreachable();
        return false;
    }
    switch (deviceState()) {
    case StickStateNew:
    case StickStateOwned:
        return proveProductKey(overUsb(), {.serialNumber = shownSerialNumber()}) && registerHost(true);
    case StickStateAddKeyIssued:
        return proveAddKey() && registerHost(false);
    default:
        qWarning("AuthFlow: cannot bind in device state %d", deviceState());
        tell(tr("设备当前无法添加，请重新插入设备后再试"));
        return false;
    }
}

/// Asks until the stick accepts a key or the user gives up.
bool AuthFlow::proveProductKey(const Exchange& exchange, const ProductKeyRequest& request)
{
    while (true) {
        const SeedInputResult input = ask([&] { return m_prompts->askProductKey(request); });
        if (input.result == SeedInputResult::Cancelled)
            return false;
        if (input.result != SeedInputResult::KeyGiven) {
            tell(describeUnusableKey(input.result));
            continue;
        }

        const Outcome outcome = m_session->proveProductKey(exchange, input.key);
        if (outcome == Outcome::Accepted)
            return true;
        if (outcome == Outcome::Refused)
            tell(tr("产品密钥错误，请重试"));
        else
            tellUnreachable();
    }
}

bool AuthFlow::proveAddKey()
{
    for (int attempt = 0; attempt < kMaxAddKeyAttempts; ++attempt) {
        const std::optional<safe_bytes> key = ask([&] { return m_prompts->askAddKey(attempt > 0); });
        if (!key)
            return false;

        // The stick chooses the cost of hashing the key before it has proved anything.
        const Outcome outcome = offTheGuiThread([&] {
                                    return m_session->proveAddKey(overUsb(), *key);
                                }).value_or(Outcome::Failed);
        if (outcome == Outcome::Accepted)
            return true;
        if (outcome == Outcome::TooCostly) {
            tell(tr("设备要求的添加密码校验运算量超出了本机的限制，无法在这台电脑上添加此设备"));
            return false;
        }
        if (deviceState() == StickStateUnknown) { // its state could not be read after the key
            tellUnreachable();
            return false;
        }
        if (deviceState() != StickStateAddKeyIssued) {
            tell(tr("添加密码已失效，请重新获取"));
            return false;
        }
        if (outcome == Outcome::Failed) {
            tellUnreachable();
            return false;
        }
    }
    tell(tr("添加密码错误次数过多，设备绑定失败"));
    return false;
}

bool AuthFlow::registerHost(bool afterInitAuth)
{
    for (int attempt = 0; attempt < kMaxRegistrationAttempts; ++attempt) {
        const QString defaultName = m_config ? m_config->getDeviceName() : QString(kApplicationName);
        const std::optional<QString> name = ask([&] { return m_prompts->askDeviceName(defaultName); });
        if (!name)
            return false;
        if (m_config)
            m_config->setDeviceName(*name);
        if (m_session->addHost(overUsb(), afterInitAuth)) {
            // The new binding is good whatever that reset did, so it leaves nothing to settle.
            if (m_config)
                m_config->setFactoryResetUnconfirmed(false);
            return true;
        }
        tell(tr("设备绑定失败，请重试"));
    }
    return false;
}

bool AuthFlow::bootOrAskPassword()
{
    if (deviceState() != StickStateNew)
        return askPassword();
    if (!m_session->bootByHost(overUsb()))
        return false;
    emit signalStartDeviceBoot();
    return true;
}

bool AuthFlow::askPassword()
{
    const auto [type, throttle, affordable] = m_session->queryPassword(overUsb());
    if (!isValidPasswordType(type)) {
        qWarning("%s", type == PasswordType::None ? "could not get password type" : "Unknown password type");
        return false;
    }
    if (affordable)
        emit displayAuthPage(type, throttle);
    else
        emit passwordCostRefused();
    return true;
}

void AuthFlow::tell(const QString& text)
{
    ask([&] {
        m_prompts->showNotice(tr("提示"), text);
        return true;
    });
}

void AuthFlow::tellUnreachable()
{
    tell(tr("设备通信失败，请重新插入设备后再试"));
}

QString AuthFlow::describeUnusableKey(int seedResult)
{
    switch (seedResult) {
    case SeedInputResult::CameraDenied:
        return tr("没有摄像头的使用权限");
    case SeedInputResult::NoCamera:
        return tr("未找到摄像头");
    case SeedInputResult::ImageNotLoadable:
        return tr("无法打开所选图片");
    case SeedInputResult::NoCodeInImage:
        return tr("图片中未找到二维码");
    default:
        return tr("请输入有效的产品密钥");
    }
}

ProductKeyRequest AuthFlow::resetKeyRequest(const QString& serialNumber)
{
    return {serialNumber, tr("恢复出厂设置"), tr("请扫描二维码或输入产品密钥以确认")};
}

/// The number printed on the stick, by which its owner finds the product key.
QString AuthFlow::shownSerialNumber() const
{
    const QString printed = m_usbIo->getSN();
    return printed.isEmpty() ? m_usbIo->serial() : printed;
}

bool deleteHostBinding(const QString& serial)
{
    try {
        HostBindingStore(serial).deleteHostKey();
        return true;
    } catch (const std::exception& error) {
        qWarning() << "AuthFlow: cannot delete the binding of" << serial << ':' << error.what();
        return false;
    }
}
