#pragma once

#include <mutex>
#include <utility>

/// A `std::function` that any thread may replace or call. It runs outside the lock, so it may call back
/// into its owner. An empty one is not called.
template <typename Function>
class GuardedCallback {
public:
    void set(Function function)
    {
        const std::lock_guard lock(m_mutex);
        m_function = std::move(function);
    }

    template <typename... Args>
    void operator()(const Args&... args) const
    {
        if (const Function function = copy())
            function(args...);
    }

private:
    Function copy() const
    {
        const std::lock_guard lock(m_mutex);
        return m_function;
    }

    mutable std::mutex m_mutex;
    Function m_function;
};
