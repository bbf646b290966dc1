/*
 * Serves HTTP on a QTcpServer through signals alone, with no thread of its own. Each socket's
 * readyRead handler keeps its own partly read request, which receive() extends until it is whole;
 * the answer function then makes a response and send() writes it. The response's delivery decides
 * whether it arrives whole, without a length, by half or not at all.
 */
#include "http_server.h"

#include <QTcpSocket>

namespace {

/// Reads what has come. True once the request is whole.
bool receive(QTcpSocket& socket, Request& request, bool& headEnded)
{
    // canReadLine() holds back a line that has only partly come; it stays in the socket for the
    // next call.
    while (!headEnded && socket.canReadLine()) {
        const QByteArray line = socket.readLine().trimmed();
        if (line.isEmpty()) {
            headEnded = true;
        } else if (request.method.isEmpty()) {
            request.method = line.split(' ').value(0);
            request.url = QUrl::fromEncoded(line.split(' ').value(1));
        } else {
            const qsizetype colon = line.indexOf(':');
            request.headers[line.left(colon).toLower()] = line.mid(colon + 1).trimmed();
        }
    }
    if (headEnded)
        request.body += socket.readAll();
    // Without a Content-Length the value reads as 0, so the request is whole at the blank line.
    return headEnded && request.body.size() >= request.headers.value("content-length").toLongLong();
}

void send(QTcpSocket& socket, const Response& response)
{
    if (response.delivery == Response::Never)
        return;
    socket.write("HTTP/1.1 " + QByteArray::number(response.status) + " Stand-in\r\nConnection: close\r\n");
    if (response.delivery != Response::WithoutLength)
        socket.write("Content-Length: " + QByteArray::number(response.body.size()) + "\r\n");
    socket.write("\r\n");

    if (response.delivery == Response::HalfAndStall) {
        // The length sent was the full one and the socket stays open: of 10 bytes, 5 come and the
        // client waits for the rest.
        socket.write(response.body.left(response.body.size() / 2));
    } else {
        socket.write(response.body);
        socket.disconnectFromHost();
    }
}

} // namespace

void serveHttp(QTcpServer& server, std::function<Response(const Request&)> answer)
{
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, answer] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [socket, answer, request = Request(), headEnded = false]() mutable {
                                 if (receive(*socket, request, headEnded))
                                     send(*socket, answer(request));
                             });
        }
    });
}
