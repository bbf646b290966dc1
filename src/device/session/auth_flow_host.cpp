/*
 * Runs the authentication flow on its own thread and brings the results back to the thread of this
 * object. The check state is touched only there, so it needs no lock.
 */
#include "device/session/auth_flow_host.h"

#include "ui/device_setup/dialog_auth_prompts.h"

#include <QCoreApplication>
#include <QDebug>

AuthFlowHost::AuthFlowHost(const QSharedPointer<UsbIo>& usbIo, ConfigManager* config)
    : m_flow(QSharedPointer<AuthFlow>::create(usbIo, config, std::make_shared<DialogAuthPrompts>()))
{
    qInfo() << "auth flow create";
    m_thread.setObjectName("auth");
    m_flow->moveToThread(&m_thread);
    // The flow outlives this thread while one of its prompts is still closing. Calls that it has
    // not served by then are dropped.
    const auto handBack = [this] {
        QCoreApplication::removePostedEvents(m_flow.data());
        m_flow->moveToThread(thread());
    };
    // The direct connection runs handBack on the ending thread, since an object can be moved only
    // from the thread it lives in.
    connect(&m_thread, &QThread::finished, this, handBack, Qt::DirectConnection);
    m_thread.start();
}

AuthFlowHost::~AuthFlowHost()
{
    // Comes before the wait, which would otherwise last as long as an open prompt.
    emit m_flow->signalDelete();
    m_thread.quit();
    m_thread.wait();
}

void AuthFlowHost::checkHost(AuthFlow::Exchange exchange)
{
    // Also returns after a success, so an accepted host is not checked again; a refusal goes back
    // to Open and allows another try.
    if (m_check != Check::Open)
        return;
    m_check = Check::Running;
    QMetaObject::invokeMethod(m_flow.data(), [this, exchange = std::move(exchange)] {
        const bool accepted = m_flow->osCheckBound(exchange);
        QMetaObject::invokeMethod(this, [this, accepted] { finishCheck(accepted); });
    });
}

void AuthFlowHost::finishCheck(bool accepted)
{
    m_check = accepted ? Check::Accepted : Check::Open;
    emit hostCheckFinished(accepted);
}
