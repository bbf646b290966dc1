#pragma once

#include <QObject>

#include <functional>

class QLocalServer;

/// Keeps a second instance of a program from running beside the first, and lets it leave a message.
class SingleApplication : public QObject {
    Q_OBJECT

public:
    using ErrorLogger = std::function<void(const QString&)>;

    SingleApplication(QString key, ErrorLogger logger, QObject* parent = nullptr);

    /// True when another instance holds the key. Otherwise this one takes it, or runs unguarded if it cannot.
    bool isRunning();
    /// False where this instance took the key but could not listen for messages.
    bool isListening() const;
    /// To the instance that holds the key. False when there is none.
    bool sendMessage(const QByteArray& message);

signals:
    void sigMessageReceived(const QByteArray& msg);

private:
    void onNewConnection();

    const QString m_key;
    const ErrorLogger m_logger;
    QLocalServer* m_server = nullptr;
};
