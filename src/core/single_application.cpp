#include "core/single_application.h"

#include "core/local_socket.h"
#include "platform/file_lock.h"

#include <QLocalServer>
#include <QLocalSocket>

using namespace std::chrono_literals;

namespace {

constexpr auto kSocketTimeout = 100ms;
constexpr auto kTurnTimeout = 2000ms;

} // namespace

SingleApplication::SingleApplication(QString key, ErrorLogger logger, QObject* parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_logger(std::move(logger))
{
}

bool SingleApplication::isRunning()
{
    // Instances that start together take turns, or each would find nobody and take the key.
    const platform::FileLock turn(localSocketPath(m_key + ".turn"), kTurnTimeout);

    if (QLocalSocket probe; connectLocally(probe, m_key, kSocketTimeout))
        return true;

    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, &SingleApplication::onNewConnection);
    if (!listenLocally(*m_server, m_key))
        m_logger(QString("listen \"%1\" failed, error info:%2").arg(m_key, m_server->errorString()));
    return false;
}

bool SingleApplication::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleApplication::sendMessage(const QByteArray& message)
{
    return sendLocalMessage(m_key, message, kSocketTimeout);
}

void SingleApplication::onNewConnection()
{
    while (QLocalSocket* connection = acceptLocally(*m_server)) {
        connect(connection, &QLocalSocket::readyRead, this, [this, connection] {
            const QByteArray message = connection->readAll();
            connection->disconnectFromServer();
            emit sigMessageReceived(message);
        });
    }
}
