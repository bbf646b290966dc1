/*
 * Runs a session inside a network namespace and passes data both ways between the stick and a
 * small TCP server there. The constructor enters the namespace before it starts the session, and
 * returns once the stick reports its network as up. `exchange` then serves one connection on a
 * second thread while the stick carries out its side, with files in a temporary folder as the
 * stick's source and target.
 */
#include "support/network/networked_session.h"

#include "support/files.h"
#include "support/wait.h"

#include <QDir>

#include <arpa/inet.h>

#include <future>

namespace {

// From a range reserved for documentation, so it belongs to no real host.
constexpr char kServer[] = "192.0.2.10";

/// Takes all that one client sends, and answers.
QByteArray serve(int listener, const QByteArray& answer)
{
    const platform::FileDescriptor client(::accept(listener, nullptr, nullptr));
    QByteArray received;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    // Ends when the client closes its sending side, and also on an error or a timeout. The answer
    // goes out only after that.
    for (ssize_t size; (size = ::recv(client.get(), buffer.data(), buffer.size(), 0)) > 0;)
        received.append(buffer.data(), size);
    for (QByteArrayView rest(answer); !rest.isEmpty();) {
        // Without MSG_NOSIGNAL, a client that has gone would end the whole test program with
        // SIGPIPE. One call may take only part of the data, so the loop goes on with the rest.
        const ssize_t size = ::send(client.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
        if (size < 0)
            break;
        rest = rest.sliced(size);
    }
    return received;
}

/// On any free port. It and the connections that it accepts wait no longer than kPatience.
quint16 listenOn(int socket)
{
    const timeval limit{std::chrono::duration_cast<std::chrono::seconds>(kPatience).count(), 0};
    for (const int direction : {SO_RCVTIMEO, SO_SNDTIMEO})
        ::setsockopt(socket, SOL_SOCKET, direction, &limit, sizeof limit);
    sockaddr_in address{};
    socklen_t size = sizeof address;
    // Listening without a bind makes the system pick a port, which only `getsockname` can tell.
    if (::listen(socket, 1) < 0 || ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) < 0)
        throw std::runtime_error("cannot listen");
    return ntohs(address.sin_port);
}

} // namespace

NetworkedSession::NetworkedSession(const QJsonObject& stickSettings,
                                   const std::function<void(ConfigManager&)>& prepare)
{
    m_hostNetwork.addLocalAddress(::inet_addr(kServer));
    m_hostNetwork.enter();
    // The session is optional so that it can be made here, after the thread has entered the
    // namespace, and not before the constructor's body.
    m_session.emplace(stickSettings, prepare);
    if (!waitUntil([this] { return stick().control("network")["up"].toBool(); }))
        throw std::runtime_error("the stick's network did not come up");
}

NetworkedSession::Exchange NetworkedSession::exchange(const QByteArray& upload,
                                                      const QByteArray& download) const
{
    QDir folder(makeTempFolder());
    writeFile(folder.filePath("upload"), upload);
    const platform::FileDescriptor listener = m_hostNetwork.socket(SOCK_STREAM);
    const quint16 port = listenOn(listener.get());
    // The socket already listens, so the stick may connect before this thread reaches `accept`.
    // The future is declared after the listener: if the stick's command throws, its destructor
    // waits for `serve` before the listener goes.
    auto server = std::async(std::launch::async, serve, listener.get(), download);

    const QJsonObject result
        = stick().controlWhileRunning("network-exchange", {{"address", kServer},
                                                           {"port", port},
                                                           {"from", folder.filePath("upload")},
                                                           {"to", folder.filePath("download")}});
    const Exchange exchange{server.get(), readFile(folder.filePath("download")),
                            result["seconds"].toDouble()};
    folder.removeRecursively();
    return exchange;
}
