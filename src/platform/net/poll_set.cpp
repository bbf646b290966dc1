/*
 * Keeps one list of pollfd entries that serves two uses: `watch` derives socket notifiers from it
 * to wake the event loop, and `sample` passes it to poll() to learn what is ready. Notifiers
 * outlive `clear`, so a description that repeats a socket finds its notifiers in place. An index
 * from `add` holds until the next `clear`.
 */
#include "platform/net/poll_set.h"

#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <utility>

namespace platform {
namespace {

constexpr std::array<std::pair<PollEvent, short>, 5> kSystemEvents{{
    {PollEvent::Readable, POLLIN},
    {PollEvent::Writable, POLLOUT},
    {PollEvent::Urgent, POLLPRI},
    {PollEvent::Error, POLLERR},
    {PollEvent::HungUp, POLLHUP},
}};

// The peek leaves the byte in the socket, and a result of 0 means that the peer has ended its
// stream with nothing left to read. Sockets with no wish to write skip the call and do see that
// end.
bool mustHideEndOfStream(const pollfd& entry)
{
    char next = 0;
    return (entry.events & POLLIN) && (entry.events & POLLOUT)
           && ::recv(entry.fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

} // namespace

PollSet::PollSet(QObject* parent)
    : QObject(parent)
{
}

PollSet::~PollSet() = default;

void PollSet::clear()
{
    m_entries.clear();
}

int PollSet::add(int descriptor, PollEvents interest)
{
    pollfd entry{descriptor, 0, 0};
    for (const auto& [event, bit] : kSystemEvents) {
        if (interest.testFlag(event))
            entry.events |= bit;
    }
    if (mustHideEndOfStream(entry))
        entry.events &= ~POLLIN;
    m_entries.push_back(entry);
    return static_cast<int>(m_entries.size()) - 1;
}

void PollSet::watch()
{
    for (const pollfd& entry : m_entries) {
        Watch& watch = m_watches[entry.fd];
        watch.listed = true;
        keepNotifier(watch.read, entry.events & POLLIN, entry.fd, QSocketNotifier::Read);
        keepNotifier(watch.write, entry.events & POLLOUT, entry.fd, QSocketNotifier::Write);
    }
    // Watches not marked by the loop above are dropped with their notifiers; the exchange also
    // clears the mark for the next call. With 5 and 7 watched and only 7 added anew, 5 goes.
    for (auto it = m_watches.begin(); it != m_watches.end();)
        it = std::exchange(it->second.listed, false) ? std::next(it) : m_watches.erase(it);
}

void PollSet::forget(int descriptor)
{
    // The entry in `m_entries` stays, so indexes handed out by `add` keep their meaning.
    m_watches.erase(descriptor);
}

bool PollSet::sample()
{
    if (::poll(m_entries.data(), m_entries.size(), 0) < 0)
        return false;
    for (pollfd& entry : m_entries) {
        if ((entry.revents & POLLIN) && mustHideEndOfStream(entry)) // it has come since `add`
            entry.revents &= ~POLLIN;
    }
    return true;
}

PollEvents PollSet::readiness(int index) const
{
    PollEvents events;
    for (const auto& [event, bit] : kSystemEvents)
        events.setFlag(event, m_entries.at(static_cast<size_t>(index)).revents & bit);
    return events;
}

std::vector<int> PollSet::descriptors() const
{
    std::vector<int> result;
    for (const pollfd& entry : m_entries)
        result.push_back(entry.fd);
    return result;
}

void PollSet::keepNotifier(std::unique_ptr<QSocketNotifier>& notifier, bool wanted, int descriptor,
                           QSocketNotifier::Type type)
{
    if (!wanted) {
        notifier.reset();
    } else if (!notifier) {
        notifier = std::make_unique<QSocketNotifier>(descriptor, type, this);
        connect(notifier.get(), &QSocketNotifier::activated, this, &PollSet::ready);
    }
}

} // namespace platform
