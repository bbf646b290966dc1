/*
 * SIGTERM and SIGINT become a call of the handler from the event loop: the signal handler only
 * adds to an eventfd, and a notifier on that descriptor reads it and calls back in ordinary
 * context.
 */
#include "platform/termination.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/eventfd.h>

namespace platform {
namespace {

int requests = -1; // never closed, as a signal can come at any time

void noteRequest(int)
{
    // The interrupted code may still have to read its errno, which the write can change.
    const int interruptedError = errno;
    ::eventfd_write(requests, 1);
    errno = interruptedError;
}

} // namespace

void onTerminationRequest(QObject* context, std::function<void()> handler)
{
    // Opened before the signal handler is installed, which writes to it.
    requests = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    auto* notifier = new QSocketNotifier(requests, QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        // Reading sets the counter back to 0, so three signals that came before it make one call.
        if (eventfd_t count = 0; ::eventfd_read(requests, &count) == 0)
            handler();
    });

    struct sigaction action = {};
    action.sa_handler = noteRequest;
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace platform
