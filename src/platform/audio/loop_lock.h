#pragma once

#include <QtGlobal>

#include <pulse/thread-mainloop.h>

namespace platform {

/// Holds the lock of a sound server connection's thread, which guards all that the connection's callbacks
/// touch.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop)
        : m_loop(loop)
    {
        pa_threaded_mainloop_lock(m_loop);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    Q_DISABLE_COPY_MOVE(LoopLock)

private:
    pa_threaded_mainloop* m_loop;
};

} // namespace platform
