#include "binder/pending_calls.h"

std::future<QCborMap> PendingCalls::addAwaited(qint64 callId)
{
    std::promise<QCborMap> promise;
    std::future<QCborMap> reply = promise.get_future();

    const std::lock_guard lock(m_mutex);
    if (m_closed)
        promise.set_value({});
    else
        m_awaited.emplace(callId, std::move(promise));
    return reply;
}

void PendingCalls::addUnawaited(qint64 callId)
{
    const std::lock_guard lock(m_mutex);
    keepUnawaited(callId);
}

void PendingCalls::ignoreReply(qint64 callId)
{
    const std::lock_guard lock(m_mutex);
    if (m_awaited.erase(callId) > 0)
        keepUnawaited(callId);
}

void PendingCalls::keepUnawaited(qint64 callId)
{
    m_unawaited.insert(callId);
    if (m_unawaited.size() > kMaxUnawaited)
        m_unawaited.erase(m_unawaited.begin());
}

bool PendingCalls::complete(qint64 callId, const QCborMap& reply)
{
    std::unique_lock lock(m_mutex);
    auto call = m_awaited.extract(callId);
    if (!call)
        return m_unawaited.erase(callId) > 0;

    lock.unlock();
    call.mapped().set_value(reply);
    return true;
}

void PendingCalls::cancelCall(qint64 callId)
{
    const std::lock_guard lock(m_mutex);
    m_awaited.erase(callId);
}

void PendingCalls::close()
{
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    for (auto& [callId, promise] : m_awaited)
        promise.set_value({});
    m_awaited.clear();
}

PendingCall::PendingCall(PendingCalls& calls, qint64 callId, std::chrono::milliseconds timeout)
    : m_calls(calls)
    , m_callId(callId)
    , m_timeout(timeout)
    , m_reply(calls.addAwaited(callId))
{
}

PendingCall::~PendingCall()
{
    if (m_reply.valid())
        m_calls.ignoreReply(m_callId);
}

bool PendingCall::isAnswered(std::chrono::milliseconds limit) const
{
    return m_reply.wait_for(limit) == std::future_status::ready;
}

QCborMap PendingCall::waitForReply()
{
    if (isAnswered(m_timeout))
        return m_reply.get();
    m_calls.cancelCall(m_callId);
    return {};
}
