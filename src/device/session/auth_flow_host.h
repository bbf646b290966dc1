#pragma once

#include "device/security/auth_flow.h"

#include <QObject>
#include <QSharedPointer>
#include <QThread>

/// The authentication flow of one connection and the thread that serves it. Destruction closes the
/// flow's open prompt and joins the thread. GUI thread.
class AuthFlowHost : public QObject {
    Q_OBJECT

public:
    AuthFlowHost(const QSharedPointer<UsbIo>& usbIo, ConfigManager* config);
    ~AuthFlowHost() override;

    /// Keep a copy while calling anything that may open a prompt.
    const QSharedPointer<AuthFlow>& flow() const { return m_flow; }

    /// Has a running stick and this host prove themselves to each other, without making the GUI wait.
    /// Does nothing while such a check is under way.
    void checkHost(AuthFlow::Exchange exchange);
    /// True once a check has succeeded.
    bool isHostAccepted() const { return m_check == Check::Accepted; }

signals:
    void hostCheckFinished(bool accepted);

private:
    enum class Check { Open, Running, Accepted };

    void finishCheck(bool accepted);

    const QSharedPointer<AuthFlow> m_flow;
    QThread m_thread;
    Check m_check = Check::Open;
};
