#pragma once

#include <functional>
#include <future>
#include <thread>

namespace platform {

/// Reads the font configuration, and the cache of every font folder that it names, on a thread of its own
/// from the start of the program, so that the first text of the main window does not wait for it. The
/// same thread then runs what `continueWith` hands it, once the caller can let it: work that needs the
/// application object, which has to exist first. All its functions are called on the thread that made it.
class FontPreparation {
public:
    FontPreparation();
    ~FontPreparation();
    FontPreparation(const FontPreparation&) = delete;
    FontPreparation& operator=(const FontPreparation&) = delete;

    /// Has the thread run `work` once it has read the configuration. Called at most once.
    void continueWith(std::function<void()> work);
    /// Waits until the thread has done all that it was given, or was told that there is nothing more.
    void finish();

private:
    std::promise<std::function<void()>> m_next;
    bool m_continued = false;
    std::thread m_thread;
};

} // namespace platform
