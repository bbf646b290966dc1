#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

/// Keeps a line that may come with every frame from flooding the log: the first occurrence is logged,
/// and after that one line at most for each quiet period, which tells how many came since the last.
/// Not thread-safe.
class QuietLog {
public:
    using Clock = std::chrono::steady_clock;

    explicit QuietLog(Clock::duration period = std::chrono::seconds(10))
        : m_period(period)
    {
    }

    /// Counts one occurrence. Where a line is due, returns how many occurrences it stands for, this one
    /// included.
    std::optional<uint64_t> count(Clock::time_point now = Clock::now())
    {
        ++m_unlogged;
        if (m_lastLine && now - *m_lastLine < m_period)
            return std::nullopt;
        m_lastLine = now;
        return std::exchange(m_unlogged, 0);
    }

private:
    const Clock::duration m_period;
    std::optional<Clock::time_point> m_lastLine;
    uint64_t m_unlogged = 0;
};
