#pragma once

// What the Qt plug-ins that tests load into an unchanged program share: a local server at
// $XDG_RUNTIME_DIR/<name>-<pid>, which hands each connection to the plug-in on the GUI thread.

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include <functional>

/// The server, for `QGenericPlugin::create` to return. It listens once the event loop runs.
inline QObject* serveTests(const QString& name, std::function<void(QLocalSocket*)> onConnection)
{
    auto* server = new QLocalServer;
    const auto serve = [server, name, onConnection = std::move(onConnection)] {
        QObject::connect(server, &QLocalServer::newConnection, server, [server, onConnection] {
            while (QLocalSocket* client = server->nextPendingConnection()) {
                QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
                onConnection(client);
            }
        });
        server->listen(qEnvironmentVariable("XDG_RUNTIME_DIR") + '/' + name + '-'
                       + QString::number(QCoreApplication::applicationPid()));
    };
    QMetaObject::invokeMethod(server, serve, Qt::QueuedConnection);
    return server;
}
