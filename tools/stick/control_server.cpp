#include "control_server.h"

#include "bus/bus.h"
#include "control/control_client.h"

#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>

#include <fcntl.h>
#include <sys/socket.h>

void ControlServer::listen(const QString& stateFolder)
{
    const bus::Fd socket = bus::listenAt(controlSocketPath(stateFolder), SOCK_STREAM | SOCK_NONBLOCK);
    if (!socket || !m_server.listen(::fcntl(socket.get(), F_DUPFD_CLOEXEC, 0)))
        throw std::runtime_error("cannot listen in " + stateFolder.toStdString());
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server.nextPendingConnection()) {
            connect(client, &QLocalSocket::readyRead, this, [this, client] { serve(client); });
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        }
    });
}

void ControlServer::serve(QLocalSocket* client)
{
    const Reply reply = [client = QPointer(client)](const QJsonObject& result) {
        if (!client)
            return;
        client->write(QJsonDocument(result).toJson(QJsonDocument::Compact) + '\n');
        client->flush();
    };
    if (client->canReadLine())
        execute(QJsonDocument::fromJson(client->readLine()).object(), reply);
}

void ControlServer::execute(const QJsonObject& request, const Reply& reply)
{
    const QString command = request["command"].toString();
    const auto handler = m_handlers.find(command);
    if (handler == m_handlers.end()) {
        QStringList known;
        for (const auto& [name, each] : m_handlers)
            known += name;
        return reply({{"error", "unknown command \"" + command + "\"; there are: " + known.join(", ")}});
    }
    try {
        handler->second(request["arguments"].toObject(), reply);
    } catch (const std::exception& error) {
        reply({{"error", error.what()}});
    }
}
