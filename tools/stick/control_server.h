#pragma once

#include <QJsonObject>
#include <QLocalServer>

#include <functional>
#include <map>

/// Takes control commands on the stick's socket: one JSON object on a line, answered by another.
class ControlServer : public QObject {
public:
    /// Call it once, now or later. An object with the key "error" is a failure.
    using Reply = std::function<void(const QJsonObject& result)>;
    using Handler = std::function<void(const QJsonObject& arguments, const Reply& reply)>;

    void add(const QString& command, Handler handler) { m_handlers[command] = std::move(handler); }
    void listen(const QString& stateFolder);

private:
    void serve(QLocalSocket* client);
    void execute(const QJsonObject& request, const Reply& reply);

    QLocalServer m_server;
    std::map<QString, Handler> m_handlers;
};
