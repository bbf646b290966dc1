#pragma once

#include "core/bytes.h"
#include "core/safe_bytes.h"
#include "device/security/auth_session.h"
#include "device/security/password_type.h"
#include "device/security/stick_state.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class AuthPrompts;
class ConfigManager;
class UsbIo;
struct ProductKeyRequest;

/// Binds, authenticates, unlocks, boots and resets one stick.
///
/// The slots run on the device's authentication thread; everything else is called on the GUI thread and
/// returns when it is done. The two take turns on the stick, and no turn lasts across a prompt, so the
/// authentication thread can be joined at any time. To let go of a flow: emit `signalDelete`, join the
/// thread, then drop the pointer. A flow held by a `QSharedPointer` stays alive until its open prompt has
/// returned.
class AuthFlow : public QObject, public QEnableSharedFromThis<AuthFlow> {
    Q_OBJECT

public:
    /// Carries one request to the stick and returns its reply. Throws or returns nothing when that fails.
    using Exchange = std::function<bytes(const bytes&)>;

    /// Values of `doFactoryReset`.
    /// `ResetUnconfirmed`: the stick fell silent and may have been erased. The next host authentication
    /// finds out, and emits `factoryResetSettled`.
    enum ResetResult : int { ResetDone = 0, ResetFailed = -1, ResetCancelled = -2, ResetUnconfirmed = -3 };

    /// `config` may be null.
    AuthFlow(QSharedPointer<UsbIo> usbIo, ConfigManager* config, std::shared_ptr<AuthPrompts> prompts);
    ~AuthFlow() override;

    /// Authenticates as host if a binding is stored, then returns `isBound`. A `startAuthFlow` right after
    /// it goes on from that authentication.
    bool checkBound();
    /// True while a binding is stored that the stick has not refused. A silent stick has refused nothing.
    bool isBound();
    /// Binds this host if need be, authenticates, then boots or asks for the password. False when it got to
    /// neither; the user has then cancelled or been told why.
    bool startAuthFlow();
    /// Asks for the product key and erases the stick. Returns a `ResetResult`.
    int doFactoryReset();

    /// While the stick's system runs: true when the stick has just accepted this host. Either thread.
    bool osCheckBound(const Exchange& exchange);
    /// While the stick's system runs: asks for the product key and proves it, as a factory reset requires.
    bool osInitAuth(const Exchange& exchange, const QString& serialNumber);
    /// Erases the stick after `osInitAuth`. Returns a `ResetResult`.
    int osDoFactoryReset(const Exchange& exchange);

    /// The last `StickState` known. Any thread.
    int deviceState() const;

public slots:
    /// Unlocks and boots the stick. Otherwise answers with one of `isWrongPassword`, `displayAuthPage` (a
    /// lockout, or another kind of password), `passwordCostRefused` and `passwordUnanswered`.
    void enterComplete(safe_bytes password);

signals:
    void signalStartDeviceBoot();
    void signalHostBindComplete();
    /// `passwordThrottle`: seconds since the epoch until which attempts are refused, 0 for none.
    void displayAuthPage(PasswordType type, uint64_t passwordThrottle);
    void isWrongPassword();
    /// The stick asks for a password hash that this host will not compute, so it cannot be unlocked here.
    void passwordCostRefused();
    /// The stick did not answer the attempt, so the password was neither accepted nor refused.
    void passwordUnanswered();

    /// A factory reset left unconfirmed has been settled: `erased`, and the binding and key of this host
    /// are gone; or not, and the stick still knows this host.
    void factoryResetSettled(bool erased);

    /// Emitted by the owner when the stick goes away: closes the open prompt and ends the flow for good.
    void signalDelete();
    /// Emitted by the owner to bring the open product-key page to the front.
    void signalRaiseSeedWidget();

private:
    Exchange overUsb();
    Exchange guarded(Exchange exchange);
    bool readyToPrompt();
    AuthSession::Outcome authenticateHost(const Exchange& exchange);
    int erase(const Exchange& exchange);
    /// While a prompt is open or the GUI waits for our thread, a conversation is under way that a new one
    /// would break.
    bool isBusy() const { return m_promptOpen || m_waiting; }

    bool bindHost();
    bool proveProductKey(const Exchange& exchange, const ProductKeyRequest& request);
    bool proveAddKey();
    bool registerHost(bool afterInitAuth);
    bool bootOrAskPassword();
    bool askPassword();

    template <typename Prompt>
    auto ask(Prompt prompt);
    template <typename Work>
    auto offTheGuiThread(Work work) -> std::optional<decltype(work())>;
    void tell(const QString& text);
    void tellUnreachable();
    static QString describeUnusableKey(int seedResult);
    static ProductKeyRequest resetKeyRequest(const QString& serialNumber);
    QString shownSerialNumber() const;

    const QSharedPointer<UsbIo> m_usbIo;
    const QPointer<ConfigManager> m_config;
    const std::shared_ptr<AuthPrompts> m_prompts;
    const std::unique_ptr<AuthSession> m_session;
    std::atomic_bool m_ended = false; ///< `signalDelete` was emitted
    std::atomic_bool m_promptOpen = false;
    bool m_hostJustAccepted = false;    ///< by `checkBound`, for the `startAuthFlow` that follows
    std::atomic_bool m_waiting = false; ///< the GUI thread serves its events until our thread has done a task
};

/// Deletes the host key and the binding of a stick. False, with a log line, when that fails.
bool deleteHostBinding(const QString& serial);
