#pragma once

#include <QFile>
#include <QFileInfo>

namespace files {

/// Makes the record stream of a file or folder, a chunk at a time.
class RecordSource {
public:
    static constexpr qsizetype kChunkBytes = 65536;

    explicit RecordSource(const QString& path, qsizetype chunkBytes = kChunkBytes);

    /// Empty after the last.
    QByteArray nextChunk();

private:
    void produce();
    void beginEntry(const QFileInfo& entry);
    void addRecord(quint32 key, const QByteArray& value = {});

    const QString m_base;
    const qsizetype m_chunkBytes;
    QFileInfoList m_entries;
    QFile m_file;
    QByteArray m_pending;
    qsizetype m_taken = 0; ///< Of m_pending, what chunks hold already.
    bool m_ended = false;
};

/// Unpacks a record stream into a folder, or into nothing. Throws at whatever is out of order.
class RecordSink {
public:
    explicit RecordSink(QString folder);

    void feed(const QByteArray& chunk);
    bool hasEnded() const { return m_ended; }

private:
    void onRecord(quint32 key, const QByteArray& value);
    void onData(const QByteArray& data);

    const QString m_folder;
    QByteArray m_pending;
    QString m_path;
    char m_type = 0;
    QFile m_file;
    bool m_ended = false;
};

} // namespace files
