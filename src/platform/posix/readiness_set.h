#pragma once

#include "platform/posix/file_descriptor.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct epoll_event;

namespace platform {

/// What a descriptor is ready for, or what one waits for. The bits are those of libslirp's poll set.
struct Readiness {
    static constexpr uint32_t Readable = 1;
    static constexpr uint32_t Writable = 2;
    static constexpr uint32_t Urgent = 4;
    static constexpr uint32_t Failed = 8;
    static constexpr uint32_t HungUp = 16;
};

/// Descriptors that someone else owns, each registered once with what it waits for, so that a wait costs
/// what the ready ones cost, not all of them. Not thread-safe.
class ReadinessSet {
public:
    ReadinessSet();
    ~ReadinessSet();
    ReadinessSet(const ReadinessSet&) = delete;
    ReadinessSet& operator=(const ReadinessSet&) = delete;

    /// Adds the descriptor, or changes what it waits for; no system call when nothing changes.
    void watch(int descriptor, uint32_t interest);
    /// Stops watching a descriptor that is about to be closed, or that is no longer of interest.
    void forget(int descriptor);

    /// Waits up to `timeoutMs` (-1: without end) for any watched descriptor. False on a failure.
    bool wait(int timeoutMs);
    /// What the descriptor was ready for at the last wait.
    uint32_t readiness(int descriptor) const;
    /// What it waits for; 0 for one not watched.
    uint32_t interest(int descriptor) const;

    size_t size() const { return m_interest.size(); }

private:
    FileDescriptor m_poll;
    std::unordered_map<int, uint32_t> m_interest;
    std::unordered_map<int, uint32_t> m_ready;
    std::vector<epoll_event> m_events;
};

} // namespace platform
