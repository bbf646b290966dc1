// tarnix-net: the network stack of one device, in a process that holds nothing of Tarnix's. Tarnix starts it
// with its end of a socket pair as descriptor 3, and ends it by closing that.

#include "netstack/stack_server.h"
#include "platform/posix/child_process.h"
#include "platform/posix/confinement.h"

#include <cstdio>

namespace {

/// Far above the device's bound on sockets, `UserStack::kMaxSockets`.
constexpr size_t kMaxOpenFiles = 1024;
/// Of address space: the stack's buffers for its sockets take a fraction of it.
constexpr size_t kMaxMemoryBytes = size_t(1) << 30;

bool confine()
{
    using namespace platform::confinement;
    return closeDescriptorsAbove(platform::ChildProcess::kLinkDescriptor) && endWithParent()
           && surviveBrokenConnections() && limitResources(kMaxOpenFiles, kMaxMemoryBytes)
           && (!canFilterSystemCalls() || filterSystemCalls());
}

} // namespace

int main()
{
    if (!confine()) {
        std::fputs("tarnix-net: cannot confine itself\n", stderr);
        return kStackNotConfined;
    }
    return serveStack(platform::ChildProcess::kLinkDescriptor);
}
