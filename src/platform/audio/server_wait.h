#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

struct pa_context;
struct pa_threaded_mainloop;
struct pa_time_event;

namespace platform {

class SoundCancellation;

/// A wait for the sound server on a connection's thread, with the loop's lock held: until a condition holds,
/// until the server has said nothing for the given time, or until the wait is given up. A slow server answers
/// each step in time, however many steps there are; one that is stopped or hangs does not.
class ServerWait {
public:
    explicit ServerWait(std::chrono::microseconds silence)
        : m_silenceTimeout(silence)
    {
    }
    Q_DISABLE_COPY_MOVE(ServerWait)

    /// False when the server stayed silent for too long first, or the wait was given up.
    bool until(pa_threaded_mainloop* loop, pa_context* context, const SoundCancellation* cancellation,
               const std::function<bool()>& condition);
    /// For the connection's callbacks: the server said something, so a wait for it has its whole time again.
    void heard(pa_threaded_mainloop* loop);

private:
    const std::chrono::microseconds m_silenceTimeout;
    pa_threaded_mainloop* m_loop = nullptr; ///< during a wait
    pa_context* m_context = nullptr;        ///< during a wait
    pa_time_event* m_silence = nullptr;     ///< during a wait
    bool m_timedOut = false;
};

} // namespace platform
