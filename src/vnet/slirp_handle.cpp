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
    return callStack([=](SlirpManager& stack) {
        return stack.addHostForward(guestPort, qToBigEndian(hostAddress), hostPort);
    });
}

int SlirpHandle::addHostForwardAnyPortBlocking(int guestPort, quint32 hostAddress)
{
    return addHostForwardBlocking(guestPort, hostAddress, 0);
}

int SlirpHandle::removeHostForwardBlocking(quint32 hostAddress, int hostPort)
{
    return callStack(
        [=](SlirpManager& stack) { return stack.removeHostForward(qToBigEndian(hostAddress), hostPort); });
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

int SlirpHandle::callStack(std::function<int(SlirpManager&)> operation)
{
    std::promise<int> promise;
    std::future<int> result = promise.get_future();
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_stack)
            return SlirpManager::kForwardFailed;
        QMetaObject::invokeMethod(
            m_stack,
            [stack = m_stack, operation = std::move(operation), promise = std::move(promise)]() mutable {
                promise.set_value(operation(*stack));
            },
            Qt::QueuedConnection);
    }
    try {
        return result.get();
    } catch (const std::future_error&) { // the stack ended and took the waiting call with it
        return SlirpManager::kForwardFailed;
    }
}
