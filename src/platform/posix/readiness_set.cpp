/*
 * Wraps an epoll set and mirrors it in `m_interest`, so that `watch` can tell a new descriptor
 * from a changed or unchanged one without asking the kernel. `wait` fills `m_ready` with the
 * outcome of one epoll_wait, translated into Readiness bits, and `readiness` reads from there
 * until the next wait or `forget`.
 */
#include "platform/posix/readiness_set.h"

#include "platform/posix/system_error.h"

#include <sys/epoll.h>

#include <array>
#include <utility>

namespace platform {
namespace {

// More ready descriptors than this are not lost: registration is level-triggered, so a later wait
// reports the rest.
constexpr size_t kEventsPerWait = 256;

constexpr std::array<std::pair<uint32_t, uint32_t>, 5> kSystemEvents{{
    {Readiness::Readable, EPOLLIN},
    {Readiness::Writable, EPOLLOUT},
    {Readiness::Urgent, EPOLLPRI},
    {Readiness::Failed, EPOLLERR},
    {Readiness::HungUp, EPOLLHUP},
}};

enum class Direction { ToSystem, FromSystem };

// Bits without a pair in the table are dropped. Readable | HungUp, 17, becomes EPOLLIN | EPOLLHUP,
// and the same pairs read backwards give 17 again.
uint32_t translate(uint32_t bits, Direction direction)
{
    uint32_t translated = 0;
    for (const auto& [ours, system] : kSystemEvents) {
        const auto [from, to]
            = direction == Direction::ToSystem ? std::pair{ours, system} : std::pair{system, ours};
        if (bits & from)
            translated |= to;
    }
    return translated;
}

} // namespace

ReadinessSet::ReadinessSet()
    : m_poll(checked([] { return ::epoll_create1(EPOLL_CLOEXEC); }))
    , m_events(kEventsPerWait)
{
}

ReadinessSet::~ReadinessSet() = default;

void ReadinessSet::watch(int descriptor, uint32_t interest)
{
    const auto [known, added] = m_interest.try_emplace(descriptor, interest);
    if (!added && known->second == interest)
        return;
    known->second = interest;
    epoll_event event{};
    event.events = translate(interest, Direction::ToSystem);
    event.data.fd = descriptor;
    // A descriptor closed without `forget` left the set by itself, and its number may have come back.
    if (::epoll_ctl(m_poll.get(), added ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, descriptor, &event) != 0) {
        ::epoll_ctl(m_poll.get(), added ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, descriptor, &event);
    }
}

void ReadinessSet::forget(int descriptor)
{
    if (m_interest.erase(descriptor) != 0)
        ::epoll_ctl(m_poll.get(), EPOLL_CTL_DEL, descriptor, nullptr);
    // A new descriptor may get the same number and must not inherit this readiness.
    m_ready.erase(descriptor);
}

bool ReadinessSet::wait(int timeoutMs)
{
    m_ready.clear();
    const int count = ::epoll_wait(m_poll.get(), m_events.data(), int(m_events.size()), timeoutMs);
    // A signal counts as a wait that found nothing, `m_ready` being empty by now.
    if (count < 0)
        return errno == EINTR;
    for (int i = 0; i < count; ++i)
        m_ready[m_events[size_t(i)].data.fd] = translate(m_events[size_t(i)].events, Direction::FromSystem);
    return true;
}

uint32_t ReadinessSet::readiness(int descriptor) const
{
    const auto ready = m_ready.find(descriptor);
    return ready == m_ready.end() ? 0 : ready->second;
}

uint32_t ReadinessSet::interest(int descriptor) const
{
    const auto watched = m_interest.find(descriptor);
    return watched == m_interest.end() ? 0 : watched->second;
}

} // namespace platform
