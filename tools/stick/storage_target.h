#pragma once

#include <QByteArray>
#include <QObject>

#include <optional>

class Line;
class Stick;

/// The stick in mass-storage mode: the bulk-only transport and the few SCSI commands it knows.
/// Lives as long as its line, which owns it.
class StorageTarget : public QObject {
public:
    StorageTarget(Stick& stick, Line* line);

    /// True between a secure message and the host's fetching of the reply.
    bool holdsReply() const { return m_reply.has_value(); }

private:
    struct Command {
        quint32 tag;
        qsizetype size;
        bool toHost;
        QByteArray block;
    };

    void onData(const QByteArray& data);
    static Command parse(const QByteArray& wrapper);
    void execute(const Command& command, const QByteArray& data);
    std::optional<QByteArray> vendorPage(quint8 page) const;
    void sendReply(const Command& command);
    void finish(const Command& command, const std::optional<QByteArray>& data);

    Stick& m_stick;
    Line& m_line;
    std::optional<Command> m_awaitingData;
    QByteArray m_data;
    std::optional<QByteArray> m_reply;
    quint8 m_senseKey = 0;
    bool m_unitAttention = true;
    int m_resets = 0;
};
