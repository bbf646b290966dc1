#include "binder/call_executor.h"

#include <QThread>

#include <algorithm>

namespace {

// A call may wait for the user or for the device, so even a small machine needs a few threads.
constexpr int kMinPoolThreads = 4;
// Roughly what a decoded call takes beyond its packet, so that a flood of tiny calls counts too.
constexpr qsizetype kCallOverheadBytes = 1024;

} // namespace

bool CallSequence::append(std::function<void()> call)
{
    const std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
    return !std::exchange(m_scheduled, true);
}

void CallSequence::runQueued()
{
    const std::lock_guard turn(m_turn);
    while (const std::function<void()> call = takeNext())
        call();
}

std::function<void()> CallSequence::takeNext()
{
    const std::lock_guard lock(m_mutex);
    if (m_calls.empty()) {
        m_scheduled = false;
        return nullptr;
    }
    std::function<void()> call = std::move(m_calls.front());
    m_calls.pop_front();
    return call;
}

CallExecutor::CallExecutor(QObject* parent)
    : QObject(parent)
    , m_pool(this)
{
    m_pool.setObjectName(QStringLiteral("binder pool"));
    m_pool.setMaxThreadCount(std::max(kMinPoolThreads, QThread::idealThreadCount()));
}

bool CallExecutor::start(std::function<void()> call, qsizetype packetSize,
                         const std::shared_ptr<CallSequence>& sequence)
{
    const qsizetype cost = packetSize + kCallOverheadBytes;
    if (!addToBacklog(cost))
        return false;

    auto accountedCall = [this, cost, call = std::move(call)] {
        call();
        addToBacklog(-cost);
    };
    if (!sequence)
        m_pool.start(std::move(accountedCall));
    else if (sequence->append(std::move(accountedCall)))
        m_pool.start([sequence] { sequence->runQueued(); });
    return true;
}

void CallExecutor::waitForDone()
{
    m_pool.waitForDone();
}

bool CallExecutor::isPoolThread() const
{
    return m_pool.contains(QThread::currentThread());
}

bool CallExecutor::addToBacklog(qsizetype bytes)
{
    const std::lock_guard lock(m_mutex);
    if (m_backlogBytes + bytes > kMaxBacklogBytes)
        return false;

    m_backlogBytes += bytes;
    const bool congested = m_backlogBytes > (m_congested ? kCongestedBytes / 2 : kCongestedBytes);
    if (std::exchange(m_congested, congested) != congested)
        emit congestionChanged(congested);
    return true;
}
