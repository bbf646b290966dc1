/*
 * Generates and answers traffic on the stick's own network, at the request of control commands. An
 * exchange runs with blocking calls on a thread of its own and hands its result back to the
 * object's thread for the reply. The echo server runs on the event loop, and the flows are sent
 * directly inside their command. All sockets come from Network, which leaves closing them to this
 * code.
 */
#include "network.h"
#include "stick.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace {

constexpr qsizetype kChunkBytes = 256 * 1024;
// Limits each blocking call and not the whole exchange, which may last longer as long as data
// moves.
constexpr timeval kSilenceLimit{30, 0};

// Passes zero through, which the receive loop needs to see the end. The call has to be made right
// in the argument, so that errno is still its own.
template <typename Result>
Result checked(Result result, const char* what)
{
    if (result < 0)
        throw std::system_error(errno, std::generic_category(), what);
    return result;
}

void connectTo(int socket, const QHostAddress& host, quint16 port)
{
    // Set before connecting, as on Linux the send timeout limits connect() too.
    for (const int direction : {SO_RCVTIMEO, SO_SNDTIMEO})
        ::setsockopt(socket, SOL_SOCKET, direction, &kSilenceLimit, sizeof kSilenceLimit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host.toIPv4Address());
    address.sin_port = htons(port);
    checked(::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), "connect");
}

void open(QFile& file, QIODevice::OpenMode mode)
{
    if (!file.open(mode))
        throw std::runtime_error("cannot open " + file.fileName().toStdString());
}

/// Sends a file, and then takes what comes until the peer closes.
QJsonObject exchange(int socket, const QJsonObject& arguments)
{
    // Without "from" nothing is sent, and without "to" the answer is counted but not kept.
    QFile from(arguments["from"].toString("/dev/null"));
    QFile to(arguments["to"].toString("/dev/null"));
    open(from, QIODevice::ReadOnly);
    open(to, QIODevice::WriteOnly);
    connectTo(socket, QHostAddress(arguments["address"].toString()), quint16(arguments["port"].toInt()));

    // Started after connecting, so "seconds" covers sending and receiving but not the handshake.
    QElapsedTimer clock;
    clock.start();
    for (QByteArray chunk; !(chunk = from.read(kChunkBytes)).isEmpty();) {
        // send() may take only a part: if it takes 100000 of 262144 bytes, the other 162144 go
        // into the next round.
        while (!chunk.isEmpty())
            chunk.remove(0, checked(::send(socket, chunk.data(), chunk.size(), MSG_NOSIGNAL), "send"));
    }
    ::shutdown(socket, SHUT_WR);

    // The sending side is shut by now, which tells the peer that the file is complete, while
    // receiving still works.
    qint64 received = 0;
    QByteArray buffer(kChunkBytes, Qt::Uninitialized);
    while (const ssize_t size = checked(::recv(socket, buffer.data(), buffer.size(), 0), "receive"))
        received += to.write(buffer.data(), size);
    return {{"received", received}, {"seconds", double(clock.nsecsElapsed()) / 1e9}};
}

/// Programs on the stick that use its network: a TCP client and an echo server.
class Traffic : public QObject {
public:
    explicit Traffic(Stick& stick)
        : m_network(stick.protocol<Network>())
    {
        stick.onControlAsync("network-exchange", std::bind_front(&Traffic::startExchange, this));
        stick.onControl("network-echo", std::bind_front(&Traffic::startEcho, this));
        stick.onControl("network-flows", std::bind_front(&Traffic::sendFlows, this));
    }

private:
    void startExchange(const QJsonObject& arguments, const ControlServer::Reply& reply)
    {
        // The socket is made on the calling thread, so a failure there throws to the caller. The
        // assignment then asks the former thread to stop and waits for it to end.
        m_client = std::jthread([=, this, socket = m_network.socket(SOCK_STREAM)](std::stop_token stop) {
            const auto closing = qScopeGuard([socket] { ::close(socket); });
            // Shutting the socket down wakes a blocked call. Declared after the guard, this is
            // destroyed first, so the callback cannot run on a descriptor that is already closed.
            const std::stop_callback abort(stop, [socket] { ::shutdown(socket, SHUT_RDWR); });
            QJsonObject result;
            try {
                result = exchange(socket, arguments);
            } catch (const std::exception& error) {
                result = {{"error", error.what()}};
            }
            // The reply has to run on the thread of this object, not on the client's.
            QMetaObject::invokeMethod(this, [=] { reply(result); });
        });
    }

    QJsonObject startEcho(const QJsonObject& arguments)
    {
        const int listener = m_network.listen(quint16(arguments["port"].toInt()));
        auto* server = new QTcpServer(this);
        server->setSocketDescriptor(listener);
        connect(server, &QTcpServer::newConnection, server, [server] {
            QTcpSocket* peer = server->nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->write(peer->readAll()); });
            connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        });
        return {};
    }

    /// One datagram from each of `count` sockets, each closed after it, so that each is a flow of its own.
    QJsonObject sendFlows(const QJsonObject& arguments)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(QHostAddress(arguments["address"].toString()).toIPv4Address());
        address.sin_port = htons(quint16(arguments["port"].toInt()));
        int sent = 0;
        // A missing "count" reads as 0 and sends nothing.
        for (int flow = 0; flow < arguments["count"].toInt(); ++flow) {
            const int socket = m_network.socket(SOCK_DGRAM);
            // Adds 1 only if the byte was accepted: with three flows and one failure, the result
            // is 2.
            sent += ::sendto(socket, "!", 1, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address)
                    == 1;
            ::close(socket);
        }
        return {{"sent", sent}};
    }

    Network& m_network;
    // Declared last, so it is stopped and joined before the other members go.
    std::jthread m_client; ///< A new exchange ends the one before.
};

const RegisterProtocol<Traffic> registration;

} // namespace
