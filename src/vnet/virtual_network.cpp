#include "vnet/virtual_network.h"

#include "vnet/slirp_handle.h"
#include "vnet/slirp_manager.h"

#include <QAbstractEventDispatcher>

VirtualNetwork::VirtualNetwork(std::unique_ptr<SlirpManager> stack, QSharedPointer<SlirpHandle> handle)
    : m_ownThread(std::in_place, QStringLiteral("net"))
    , m_thread(nullptr)
    , m_handle(std::move(handle))
    , m_stack(m_ownThread->adopt(std::move(stack)))
{
    m_handle->setStack(m_stack);
}

VirtualNetwork::VirtualNetwork(std::unique_ptr<SlirpManager> stack, QSharedPointer<SlirpHandle> handle,
                               QThread* thread)
    : m_thread(thread)
    , m_handle(std::move(handle))
    , m_stack(stack.release())
{
    m_stack->moveToThread(m_thread);
    m_handle->setStack(m_stack);
}

VirtualNetwork::~VirtualNetwork()
{
    m_handle->setStack(nullptr);
    if (m_ownThread)
        return; // the thread deletes the stack as it ends
    // The stack's notifiers and timers belong to its thread, where it must end. The dispatcher
    // lives there too and, unlike the stack, outlasts the call.
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance(m_thread);
    if (!dispatcher || !m_thread->isRunning() || m_thread == QThread::currentThread())
        delete m_stack;
    else
        QMetaObject::invokeMethod(
            dispatcher, [stack = m_stack] { delete stack; }, Qt::BlockingQueuedConnection);
}
