#include "platform/audio/sound_cancellation.h"

#include "platform/audio/loop_lock.h"

#include <algorithm>

namespace platform {

void SoundCancellation::cancel()
{
    const std::lock_guard lock(m_mutex);
    m_cancelled = true;
    // A connection checks the flag with its loop's lock held before each wait.
    for (pa_threaded_mainloop* loop : m_loops) {
        const LoopLock waiting(loop);
        pa_threaded_mainloop_signal(loop, 0);
    }
}

void SoundCancellation::add(pa_threaded_mainloop* loop)
{
    const std::lock_guard lock(m_mutex);
    m_loops.push_back(loop);
}

void SoundCancellation::remove(pa_threaded_mainloop* loop)
{
    const std::lock_guard lock(m_mutex);
    std::erase(m_loops, loop);
}

} // namespace platform
