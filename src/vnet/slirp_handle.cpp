/*
 * Carries a blocking call from a caller's thread to the stack's thread and brings the answer back.
 * Each request becomes a function that callStack() queues on the stack's event loop; the caller
 * then sleeps on a future until the stack's callback fills the promise. The mutex covers the check
 * of the pointer and the queuing, but not the wait, so setStack() can withdraw the stack while a
 * call is pending.
 */
#include "vnet/slirp_handle.h"

#include "vnet/slirp_manager.h"

#include <QtEndian>

#include <future>

bool SlirpHandle::isReady() const
{
    const QMutexLocker lock(&m_mutex);
    return m_stack != nullptr;
}

int SlirpHandle::addHostForwardBlocking(int guestPort, quint32 hostAddress, int hostPort)
{
    return callStack([=](SlirpManager& stack, Done done) {
        stack.addHostForward(guestPort, qToBigEndian(hostAddress), hostPort, std::move(done));
    });
}

int SlirpHandle::addHostForwardAnyPortBlocking(int guestPort, quint32 hostAddress)
{
    return addHostForwardBlocking(guestPort, hostAddress, 0);
}

int SlirpHandle::removeHostForwardBlocking(quint32 hostAddress, int hostPort)
{
    return callStack([=](SlirpManager& stack, Done done) {
        stack.removeHostForward(qToBigEndian(hostAddress), hostPort, std::move(done));
    });
}

void SlirpHandle::setStack(SlirpManager* stack)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_stack = stack;
    }
    if (stack)
        emit stackStarted();
}

int SlirpHandle::callStack(std::function<void(SlirpManager&, Done)> operation)
{
    auto promise = std::make_shared<std::promise<int>>();
    std::future<int> result = promise->get_future();
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_stack)
            return SlirpManager::kForwardFailed;
        // Posted under the lock: otherwise setStack(nullptr) could return, and the stack be
        // deleted, between the check and the posting.
        QMetaObject::invokeMethod(
            m_stack,
            [stack = m_stack, operation = std::move(operation), promise]() mutable {
                operation(*stack, [promise](int answer) { promise->set_value(answer); });
            },
            Qt::QueuedConnection);
        promise.reset(); // the stack's thread holds it now, and lets go of it when it ends
    }
    try {
        return result.get();
    } catch (const std::future_error&) { // the stack ended and took the waiting call with it
        return SlirpManager::kForwardFailed;
    }
}
