#include "control/control_client.h"

#include "bus/bus.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

#include <poll.h>
#include <sys/socket.h>

namespace {

bool sendAll(int socket, QByteArrayView data)
{
    while (!data.isEmpty()) {
        const ssize_t sent = ::send(socket, data.data(), size_t(data.size()), MSG_NOSIGNAL);
        if (sent < 0 && errno != EINTR)
            return false;
        data = data.sliced(std::max<ssize_t>(sent, 0));
    }
    return true;
}

} // namespace

std::filesystem::path controlSocketPath(const QString& stateFolder)
{
    return std::filesystem::absolute(stateFolder.toStdString()) / "control.socket";
}

QJsonObject sendControl(const QString& stateFolder, const QString& command, const QJsonObject& arguments,
                        std::chrono::milliseconds timeout)
{
    const bus::Fd socket = bus::connectTo(controlSocketPath(stateFolder), SOCK_STREAM);
    const QJsonDocument request(QJsonObject{{"command", command}, {"arguments", arguments}});
    if (!socket || !sendAll(socket.get(), request.toJson(QJsonDocument::Compact) + '\n'))
        return {{"error", "no stick runs in " + stateFolder}};

    const QDeadlineTimer deadline(timeout);
    QByteArray line;
    while (!line.endsWith('\n')) {
        if (!bus::await(socket.get(), POLLIN, int(deadline.remainingTime())))
            return {{"error", "the stick did not answer in time"}};
        char buffer[65536];
        const ssize_t size = ::recv(socket.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (size > 0)
            line.append(buffer, size);
        else if (size == 0 || (errno != EAGAIN && errno != EINTR))
            return {{"error", "the stick ended before it answered"}};
    }
    return QJsonDocument::fromJson(line).object();
}
