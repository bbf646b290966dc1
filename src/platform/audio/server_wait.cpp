/*
 * Sleeps on the connection's loop until a condition, a silence timer or a cancellation ends the
 * wait, while `heard`, called from callbacks, pushes the timer back and wakes the sleeper.
 */
#include "platform/audio/server_wait.h"

#include "platform/audio/sound_cancellation.h"

#include <pulse/pulseaudio.h>

#include <utility>

namespace platform {

bool ServerWait::until(pa_threaded_mainloop* loop, pa_context* context, const SoundCancellation* cancellation,
                       const std::function<bool()>& condition)
{
    m_timedOut = false;
    const auto expire = [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
        auto* self = static_cast<ServerWait*>(data);
        self->m_timedOut = true;
        pa_threaded_mainloop_signal(self->m_loop, 0);
    };
    m_loop = loop;
    m_context = context;
    m_silence = pa_context_rttime_new(context, pa_rtclock_now() + m_silenceTimeout.count(), expire, this);
    const auto cancelled = [cancellation] { return cancellation && cancellation->isCancelled(); };
    // Waiting releases the loop's lock, and any signal ends it, so each wake tests the reasons
    // again. Without a timer there is no sleep, just the final test.
    while (m_silence && !condition() && !m_timedOut && !cancelled())
        pa_threaded_mainloop_wait(loop);
    if (m_silence)
        pa_threaded_mainloop_get_api(loop)->time_free(std::exchange(m_silence, nullptr));
    m_loop = nullptr;
    m_context = nullptr;
    return condition();
}

void ServerWait::heard(pa_threaded_mainloop* loop)
{
    if (m_silence)
        pa_context_rttime_restart(m_context, m_silence, pa_rtclock_now() + m_silenceTimeout.count());
    pa_threaded_mainloop_signal(loop, 0);
}

} // namespace platform
