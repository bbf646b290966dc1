#pragma once

#include "platform/posix/file_descriptor.h"

#include <cstdint>
#include <functional>
#include <string>

/// A kernel network stack of its own, with nothing in it but a loopback interface.
/// A socket belongs for good to the namespace it was made in, whichever thread uses it later.
/// Addresses are IPv4 in network byte order. Failures throw std::system_error.
class NetworkNamespace {
public:
    /// Empty when namespaces and TUN devices work here, else the reason. A process without the
    /// privilege gains it in a user namespace, which it can enter only before it starts threads.
    static std::string whyUnavailable();
    /// Only gains that privilege, which is cheap. False when it cannot be had.
    static bool gainPrivilege();

    NetworkNamespace();

    /// Moves the calling thread, and the threads it starts from now on, into the namespace.
    void enter() const;
    /// Runs `action` inside the namespace and waits for it.
    void run(const std::function<void()>& action) const;

    /// A new IPv4 socket (SOCK_STREAM or SOCK_DGRAM) of the namespace.
    platform::FileDescriptor socket(int type) const;
    /// Makes one more address local, so that servers in the namespace can stand in for remote ones.
    void addLocalAddress(uint32_t address);
    /// Adds a TUN interface as the default route. Each read and write of the non-blocking
    /// descriptor is one bare IP packet; closing it removes the interface.
    platform::FileDescriptor addTunInterface(uint32_t address, uint32_t netmask, int mtu) const;

private:
    platform::FileDescriptor m_namespace;
    int m_aliasCount = 0;
};
