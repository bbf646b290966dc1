#pragma once

#include "core/safe_bytes.h"
#include "device/security/password_type.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class AuthFlow;
class PatternPasswordWidget;
class PinPasswordWidget;
class QLabel;
class QStackedWidget;
class StringPasswordWidget;

/// The page on which the user unlocks a device with a PIN, a pattern or a text. GUI thread; it talks
/// to the authentication flow only through queued calls.
class AuthPage : public QWidget {
    Q_OBJECT

public:
    explicit AuthPage(QWidget* parent = nullptr);

    /// A null pointer changes nothing.
    void setAuthFlow(AuthFlow* flow);
    /// Refuses input until the given time, in seconds since 1970. 0 ends a lockout.
    void setThrottle(uint64_t lockUntil);

public slots:
    void onPasswordError();
    /// Puts the input away: the device cannot be unlocked on this computer.
    void onPasswordUnanswered();
    void onPasswordCostRefused();
    void displayAuthPage(PasswordType type, uint64_t passwordThrottle);
    void onTimeTick();
    void onComplete(safe_bytes secret);
    void retranslateUI();

signals:
    void enterPasswordComplete(safe_bytes secret);
    void signalAuthInputCanceled();
    void signalAuthPageReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class State { Waiting, Entering, Verifying, Refused, Unanswered, LockedOut, Unaffordable };

    void buildInputPages();
    void switchTo(PasswordType type);
    void setState(State state);
    void wipeInputs();
    QWidget* currentInput() const;
    uint64_t lockoutSecondsLeft() const;
    int infoRoom() const;

    QLabel* m_info;
    QStackedWidget* m_inputPages;
    PinPasswordWidget* m_pin;
    PatternPasswordWidget* m_pattern;
    StringPasswordWidget* m_text;
    QTimer m_countdown;
    QPointer<AuthFlow> m_flow;
    PasswordType m_type = PasswordType::Text;
    State m_state = State::Waiting;
    uint64_t m_lockUntil = 0;
};
