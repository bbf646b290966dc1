#include "netns/network_namespace.h"

#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <linux/if_tun.h>

#include <cstring>
#include <fstream>
#include <future>
#include <system_error>

using platform::FileDescriptor;

namespace {

constexpr char kTunName[] = "usb0";
constexpr int kTunQueueLength = 4096; // packets; the default of 500 drops the first burst of many connections

int checked(int result, const char* what)
{
    if (result < 0)
        throw std::system_error(errno, std::generic_category(), what);
    return result;
}

/// Namespaces belong to threads, so a thread that ends afterwards leaves the caller where it was.
void onOwnThread(const std::function<void()>& action)
{
    std::async(std::launch::async, action).get();
}

sockaddr socketAddress(uint32_t address)
{
    sockaddr_in inet{};
    inet.sin_family = AF_INET;
    inet.sin_addr.s_addr = address;
    sockaddr generic{};
    std::memcpy(&generic, &inet, sizeof inet);
    return generic;
}

ifreq requestFor(const std::string& interface)
{
    ifreq request{};
    interface.copy(request.ifr_name, IFNAMSIZ - 1);
    return request;
}

/// Settings of one network interface, made through a socket of its namespace.
class Interface {
public:
    Interface(FileDescriptor control, std::string name)
        : m_control(std::move(control))
        , m_name(std::move(name))
    {
    }

    void setAddress(uint32_t address, uint32_t netmask) const
    {
        ifreq request = requestFor(m_name);
        request.ifr_addr = socketAddress(address);
        checked(::ioctl(m_control.get(), SIOCSIFADDR, &request), "set the address");
        request.ifr_netmask = socketAddress(netmask);
        checked(::ioctl(m_control.get(), SIOCSIFNETMASK, &request), "set the netmask");
    }

    void setSizes(int mtu, int queueLength) const
    {
        ifreq request = requestFor(m_name);
        request.ifr_mtu = mtu;
        checked(::ioctl(m_control.get(), SIOCSIFMTU, &request), "set the MTU");
        request.ifr_qlen = queueLength;
        ::ioctl(m_control.get(), SIOCSIFTXQLEN, &request); // some kernels keep this from user namespaces
    }

    void bringUp() const
    {
        ifreq request = requestFor(m_name);
        request.ifr_flags = IFF_UP | IFF_RUNNING;
        checked(::ioctl(m_control.get(), SIOCSIFFLAGS, &request), "bring the interface up");
    }

    void becomeDefaultRoute()
    {
        rtentry route{};
        route.rt_dst = route.rt_genmask = socketAddress(INADDR_ANY);
        route.rt_flags = RTF_UP;
        route.rt_dev = m_name.data();
        checked(::ioctl(m_control.get(), SIOCADDRT, &route), "add the default route");
    }

private:
    FileDescriptor m_control;
    std::string m_name;
};

void enterUserNamespace()
{
    const std::string user = std::to_string(::getuid());
    const std::string group = std::to_string(::getgid());
    checked(::unshare(CLONE_NEWUSER), "enter a user namespace");
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << user + ' ' + user + " 1";
    std::ofstream("/proc/self/gid_map") << group + ' ' + group + " 1";
}

/// Tries the most harmless kind, which needs the same privilege and no thread: a process that
/// has just had a second thread may still be refused a user namespace.
bool mayCreateNamespaces()
{
    return ::unshare(CLONE_NEWUTS) == 0;
}

} // namespace

std::string NetworkNamespace::whyUnavailable()
{
    try {
        if (!mayCreateNamespaces())
            enterUserNamespace();
        constexpr int kAnyMtu = 1500;
        NetworkNamespace().addTunInterface(htonl(0x0A000002), htonl(IN_CLASSA_NET), kAnyMtu);
        return {};
    } catch (const std::system_error& error) {
        return std::string("cannot ") + error.what();
    }
}

bool NetworkNamespace::gainPrivilege()
try {
    if (!mayCreateNamespaces())
        enterUserNamespace();
    return true;
} catch (const std::system_error&) {
    return false;
}

NetworkNamespace::NetworkNamespace()
{
    onOwnThread([this] {
        checked(::unshare(CLONE_NEWNET), "create a network namespace");
        m_namespace = FileDescriptor(
            checked(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC), "open the network namespace"));
    });
    Interface(socket(SOCK_DGRAM), "lo").bringUp();
}

void NetworkNamespace::enter() const
{
    checked(::setns(m_namespace.get(), CLONE_NEWNET), "enter the network namespace");
}

void NetworkNamespace::run(const std::function<void()>& action) const
{
    onOwnThread([&] {
        enter();
        action();
    });
}

FileDescriptor NetworkNamespace::socket(int type) const
{
    FileDescriptor result;
    run([&] {
        result = FileDescriptor(checked(::socket(AF_INET, type | SOCK_CLOEXEC, 0), "create a socket"));
    });
    return result;
}

void NetworkNamespace::addLocalAddress(uint32_t address)
{
    Interface(socket(SOCK_DGRAM), "lo:" + std::to_string(++m_aliasCount))
        .setAddress(address, INADDR_BROADCAST);
}

FileDescriptor NetworkNamespace::addTunInterface(uint32_t address, uint32_t netmask, int mtu) const
{
    FileDescriptor tun;
    run([&] {
        tun = FileDescriptor(
            checked(::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC), "open /dev/net/tun"));
        ifreq request = requestFor(kTunName);
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        checked(::ioctl(tun.get(), TUNSETIFF, &request), "create a TUN interface");
    });

    Interface interface(socket(SOCK_DGRAM), kTunName);
    interface.setAddress(address, netmask);
    interface.setSizes(mtu, kTunQueueLength);
    interface.bringUp();
    interface.becomeDefaultRoute();
    return tun;
}
