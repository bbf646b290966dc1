#pragma once

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <vector>

struct pa_threaded_mainloop;

namespace platform {

/// Ends every wait for the sound server of the connections that share it, from any thread, and has those
/// that come later give up at once: for an owner that is going, and must not wait for a server that does
/// not answer.
class SoundCancellation {
public:
    SoundCancellation() = default;
    Q_DISABLE_COPY_MOVE(SoundCancellation)

    void cancel();
    bool isCancelled() const { return m_cancelled; }

    /// For the connections: a loop that waits is woken by `cancel` from `add` until `remove`.
    void add(pa_threaded_mainloop* loop);
    void remove(pa_threaded_mainloop* loop);

private:
    std::atomic_bool m_cancelled = false;
    std::mutex m_mutex; ///< guards the loops; taken before a loop's own lock, never after
    std::vector<pa_threaded_mainloop*> m_loops;
};

} // namespace platform
