#include "core/local_socket.h"

#include "platform/files.h"
#include "platform/process.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr qint64 kMaxMessageSize = 64 * 1024;

} // namespace

QString localSocketPath(const QString& name)
{
    const QString folder = platform::runtimeFolder();
    return folder.isEmpty() ? QString() : folder + '/' + name;
}

bool listenLocally(QLocalServer& server, const QString& name)
{
    const QString path = localSocketPath(name);
    if (!path.isEmpty())
        QLocalServer::removeServer(path);
    return server.listen(path);
}

QLocalSocket* acceptLocally(QLocalServer& server)
{
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        if (platform::isPeerSameUser(socket->socketDescriptor())) {
            socket->setReadBufferSize(kMaxMessageSize);
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            return socket;
        }
        delete socket;
    }
    return nullptr;
}

bool connectLocally(QLocalSocket& socket, const QString& name, std::chrono::milliseconds timeout)
{
    socket.connectToServer(localSocketPath(name));
    return socket.waitForConnected(int(timeout.count()));
}

bool writeLocally(QLocalSocket& socket, const QByteArray& message, std::chrono::milliseconds timeout)
{
    socket.write(message);
    socket.flush();
    return socket.bytesToWrite() == 0 || socket.waitForBytesWritten(int(timeout.count()));
}

bool sendLocalMessage(const QString& name, const QByteArray& message, std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    if (!connectLocally(socket, name, timeout))
        return false;
    writeLocally(socket, message, timeout);
    socket.disconnectFromServer();
    return true;
}
