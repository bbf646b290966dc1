/*
 * Ignores SIGPIPE, so such writes return EPIPE to their caller.
 */
#include "platform/net/broken_connections.h"

#include <csignal>

namespace platform {

void surviveBrokenConnections()
{
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace platform
