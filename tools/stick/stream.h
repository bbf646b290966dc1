#pragma once

#include <QByteArray>
#include <QObject>

#include <deque>
#include <optional>

class CommandChannel;

/// The answers to one of the host's read commands. Payloads wait here until the host asks for them,
/// one at a time or continuously, and the line has room. A server reset drops them.
class Stream : public QObject {
    Q_OBJECT

public:
    Stream(CommandChannel& channel, int code);

    /// Lets waiting payloads share one answer of up to `bytes`, for formats made of records.
    void setBatchLimit(qsizetype bytes) { m_batchLimit = bytes; }

    /// False, and nothing is queued, when 64 MiB already wait.
    bool push(const QByteArray& payload);
    /// Producers that should not run ahead of the host watch this and `drained`.
    qsizetype queuedBytes() const { return m_queuedBytes; }
    /// Whether the host has asked since the last server reset.
    bool isOpen() const { return m_open; }

signals:
    void opened();
    /// The server was reset, the host went away or the stick was pulled.
    void closed();
    /// Nothing waits any more. Never emitted from inside `push`.
    void drained();

private:
    friend class CommandChannel;
    struct Read {
        quint32 sequence;
        bool continuous;
    };

    void serve(Read read);
    void close();
    void pump();
    QByteArray takeBatch();

    CommandChannel& m_channel;
    const int m_code;
    qsizetype m_batchLimit = 0;
    std::deque<QByteArray> m_payloads;
    qsizetype m_queuedBytes = 0;
    std::optional<Read> m_read;
    bool m_open = false;
};
