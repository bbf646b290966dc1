#pragma once

#include <QObject>

#include <memory>

class NetworkNamespace;
class QSocketNotifier;
class Stick;
class Stream;

/// The stick's network: a kernel stack in a namespace of its own, whose one way out is a TUN interface
/// on the USB link. The interface exists while the host reads packets; sockets outlast it.
class Network : public QObject {
public:
    explicit Network(Stick& stick);
    ~Network() override;

    // Both give a descriptor that the caller owns, and throw where there are no namespaces.

    /// A new blocking IPv4 socket inside the stick: SOCK_STREAM or SOCK_DGRAM.
    int socket(int type);
    /// A TCP socket that listens inside the stick, for `QTcpServer::setSocketDescriptor`.
    int listen(quint16 port);

private:
    struct Interface;

    NetworkNamespace& kernel();
    void connectInterface();
    void sendPackets();
    void receivePackets(const QByteArray& records);

    Stick& m_stick;
    Stream& m_toHost;
    std::unique_ptr<NetworkNamespace> m_kernel; ///< Made on first use.
    std::unique_ptr<Interface> m_interface;
    QString m_failure; ///< Why there is no interface although the host reads.
};
