/*
 * Owns the worker and its thread, and turns outside calls into events on that thread, queued or
 * blocking. The worker pointer is also the open flag: shutdown posts its last call before clearing
 * it, and later calls find null.
 */
#include "device/session/worker_host.h"

using namespace Qt::Literals;

WorkerHost::WorkerHost(const QString& serialNumber, ConfigManager* config)
    : m_worker(new TarnixTransferWorker(config, m_exports))
{
    m_thread.setObjectName(u"TransferWorker-%1"_s.arg(serialNumber));
    m_worker->moveToThread(&m_thread);
    // A queued quit would need the event loop of this object's thread, which the destructor blocks
    // in `wait()`. Direct, it runs on the worker's thread.
    connect(m_worker, &TarnixTransferWorker::shutdownFinished, &m_thread, &QThread::quit,
            Qt::DirectConnection);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(&m_thread, &QThread::finished, this, &WorkerHost::finished, Qt::QueuedConnection);
    m_thread.start();
}

WorkerHost::~WorkerHost()
{
    beginShutdown();
    m_thread.wait();
}

bool WorkerHost::call(void (TarnixTransferWorker::*slot)())
{
    return m_worker && QMetaObject::invokeMethod(m_worker, slot, Qt::BlockingQueuedConnection);
}

std::function<bytes(const bytes&)> WorkerHost::secureExchange()
{
    return [this](const bytes& request) {
        bytes reply;
        if (m_worker) {
            QMetaObject::invokeMethod(
                m_worker, [&] { reply = m_worker->secureExchange(request); }, Qt::BlockingQueuedConnection);
        }
        return reply;
    };
}

void WorkerHost::beginShutdown()
{
    post(&TarnixTransferWorker::shutdown);
    m_worker = nullptr;
    m_thread.requestInterruption();
}
