#pragma once

#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

// The two programs' local sockets lie in a folder of the user's own and serve nobody else.

/// Empty when there is no private folder to be had.
QString localSocketPath(const QString& name);

/// Takes the name over, also from a process that ended without removing it.
bool listenLocally(QLocalServer& server, const QString& name);

/// The next connection of this user's, which deletes itself when it ends. Null when there is none.
QLocalSocket* acceptLocally(QLocalServer& server);

bool connectLocally(QLocalSocket& socket, const QString& name, std::chrono::milliseconds timeout);

/// Writes a message and waits for it to leave.
bool writeLocally(QLocalSocket& socket, const QByteArray& message, std::chrono::milliseconds timeout);

/// Delivers one message on a connection of its own. False when no connection could be made.
bool sendLocalMessage(const QString& name, const QByteArray& message, std::chrono::milliseconds timeout);
