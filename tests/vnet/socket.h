#pragma once

#include "platform/posix/file_descriptor.h"

#include <QByteArray>

#include <optional>

class NetworkNamespace;

/// An IPv4 address in network byte order.
quint32 ip(const char* text);

/// A blocking socket on which no call waits for ever.
class Socket {
public:
    static Socket tcp(const NetworkNamespace& network);
    static Socket udp(const NetworkNamespace& network);

    bool bind(const char* address, int port);
    bool listen(const char* address, int port);
    bool connect(const char* address, int port);
    Socket accept();

    bool send(const QByteArray& data);
    void finishSending();
    /// One datagram, or the stream's next bytes; nothing after an error.
    std::optional<QByteArray> receive();
    QByteArray receiveAll();
    /// Receives one datagram and sends `answer` to where it came from.
    QByteArray answerWith(const QByteArray& answer);
    bool hasInput() const;

private:
    explicit Socket(platform::FileDescriptor descriptor);

    platform::FileDescriptor m_descriptor;
};
