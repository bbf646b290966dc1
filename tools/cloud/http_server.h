#pragma once

#include <QMap>
#include <QTcpServer>
#include <QUrl>

#include <functional>

struct Request {
    QByteArray method;
    QUrl url;
    QMap<QByteArray, QByteArray> headers; ///< by lower-case name
    QByteArray body;
};

struct Response {
    enum Delivery { Whole, WithoutLength, HalfAndStall, Never };

    int status = 200;
    QByteArray body;
    Delivery delivery = Whole;
};

/// Answers one HTTP/1.1 request on each connection to `server`.
void serveHttp(QTcpServer& server, std::function<Response(const Request&)> answer);
