/*
 * Joins a host endpoint to a simulated stick in OS mode. The constructor gives the packet handler
 * and the binder a thread each, then fetches the service manager through the bootstrap object; the
 * destructor closes and detaches the binder before it stops the threads.
 */
#include "support/binder/binder_session.h"

#include "device/link/vbinder_cmd_handler.h"
#include "support/wait.h"

namespace {

QJsonObject inOsMode(QJsonObject settings)
{
    settings["mode"] = "os";
    return settings;
}

} // namespace

BinderSession::BinderSession(QJsonObject stickSettings)
    : stick(inOsMode(std::move(stickSettings)))
    , binder(VBinder::create(kPatience))
    , m_handler(new VBinderCmdHandler(channel.usbIo, channel.router))
{
    m_handler->moveToThread(&m_handlerThread);
    QObject::connect(&m_handlerThread, &QThread::finished, m_handler, &QObject::deleteLater);
    binder->receiveBusinessVersion(
        stick.control("status")["settings"].toObject().value("businessVersion").toInt());
    binder->moveToThread(&m_endpointThread);
    binder->attach(m_handler);
    m_handlerThread.start();
    m_endpointThread.start();
    m_handler->setOsTransferStart(true);

    bootstrap = makeBinderObject<InitService>(binder);
    services = bootstrap->getServiceManager();
}

BinderSession::~BinderSession()
{
    binder->close();
    VBinder::detach(m_handler);
    // quit() only asks an event loop to end. The wait is needed because destroying a QThread that
    // still runs aborts the program.
    for (QThread* thread : {&m_handlerThread, &m_endpointThread}) {
        thread->quit();
        thread->wait();
    }
}
