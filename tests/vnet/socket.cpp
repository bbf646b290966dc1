/*
 * Gives the tests blocking IPv4 sockets that live in a chosen network namespace. Endpoint turns an
 * address and port into what the system calls take, and failures come back as values for the test
 * to check.
 */
#include "socket.h"

#include "netns/network_namespace.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Ends a blocked call after 30 seconds, so that a lost packet fails a test instead of hanging it.
constexpr timeval kPatience{30, 0};
// More than the 65507 bytes of the largest UDP payload, so recv doesn't cut a datagram short.
constexpr qsizetype kChunkSize = 65536;

struct Endpoint : sockaddr_in {
    explicit Endpoint(const char* address = "0.0.0.0", int port = 0)
        : sockaddr_in{AF_INET, htons(static_cast<uint16_t>(port)), {ip(address)}, {}}
    {
    }
    sockaddr* get() { return reinterpret_cast<sockaddr*>(this); }
};

} // namespace

quint32 ip(const char* text)
{
    // In network byte order; text that is no address gives the same value as 255.255.255.255.
    return ::inet_addr(text);
}

Socket::Socket(platform::FileDescriptor descriptor)
    : m_descriptor(std::move(descriptor))
{
    for (const int option : {SO_RCVTIMEO, SO_SNDTIMEO})
        ::setsockopt(m_descriptor.get(), SOL_SOCKET, option, &kPatience, sizeof kPatience);
}

Socket Socket::tcp(const NetworkNamespace& network)
{
    return Socket(network.socket(SOCK_STREAM));
}

Socket Socket::udp(const NetworkNamespace& network)
{
    return Socket(network.socket(SOCK_DGRAM));
}

bool Socket::bind(const char* address, int port)
{
    return ::bind(m_descriptor.get(), Endpoint(address, port).get(), sizeof(Endpoint)) == 0;
}

bool Socket::listen(const char* address, int port)
{
    return bind(address, port) && ::listen(m_descriptor.get(), SOMAXCONN) == 0;
}

bool Socket::connect(const char* address, int port)
{
    return ::connect(m_descriptor.get(), Endpoint(address, port).get(), sizeof(Endpoint)) == 0;
}

Socket Socket::accept()
{
    return Socket(platform::FileDescriptor(::accept(m_descriptor.get(), nullptr, nullptr)));
}

bool Socket::send(const QByteArray& data)
{
    // A partial send counts as failure. MSG_NOSIGNAL turns a closed peer into an error instead of
    // a SIGPIPE that would end the process.
    return ::send(m_descriptor.get(), data.data(), static_cast<size_t>(data.size()), MSG_NOSIGNAL)
           == data.size();
}

void Socket::finishSending()
{
    ::shutdown(m_descriptor.get(), SHUT_WR);
}

std::optional<QByteArray> Socket::receive()
{
    QByteArray data(kChunkSize, Qt::Uninitialized);
    const ssize_t size = ::recv(m_descriptor.get(), data.data(), kChunkSize, 0);
    // Empty means the end of a stream or an empty datagram; nullopt means an error or a timeout.
    return size < 0 ? std::nullopt : std::optional(data.first(size));
}

QByteArray Socket::receiveAll()
{
    QByteArray all;
    // Stops at a timeout as well as at the end, and returns what came until then.
    for (auto chunk = receive(); chunk && !chunk->isEmpty(); chunk = receive())
        all += *chunk;
    return all;
}

QByteArray Socket::answerWith(const QByteArray& answer)
{
    QByteArray question(kChunkSize, Qt::Uninitialized);
    Endpoint sender;
    socklen_t senderSize = sizeof sender;
    const ssize_t size
        = ::recvfrom(m_descriptor.get(), question.data(), kChunkSize, 0, sender.get(), &senderSize);
    if (size < 0)
        return {};
    ::sendto(m_descriptor.get(), answer.data(), static_cast<size_t>(answer.size()), 0, sender.get(),
             senderSize);
    return question.first(size);
}

bool Socket::hasInput() const
{
    pollfd entry{m_descriptor.get(), POLLIN, 0};
    // Doesn't wait. A hangup or an error counts as input too, as does a connection waiting on a
    // listening socket.
    return ::poll(&entry, 1, 0) == 1;
}
