#pragma once

#include "platform/regular_file.h"
#include "services/files/buffered_transfer_stream.h"
#include "services/files/record_stream.h"

#include <QStringList>

#include <atomic>
#include <stop_token>
#include <vector>

class QFileInfo;

/// Turns the files or the folder that the user chose into a record stream. For one thread at a time.
class TarFileWriter {
public:
    explicit TarFileWriter(BufferedTransferStream::ChunkSink sink);

    /// Lists what will be sent, leaving out what is hidden inside folders. Links are followed,
    /// except back into a folder that they lie in.
    void prepare(const QStringList& paths, const std::stop_token& stop);
    qint64 total() const { return m_total; }

    /// Sends the stream, and says whether the end record has gone to the sink. When it is stopped,
    /// or a read or the sink throws, the stream gets no end record, so that the receiver cannot
    /// take it for complete. A file that fails to read, or whose size, identity or modification time
    /// is not what was listed, throws: what the stream says of it would not be what it holds.
    bool startReading(const std::stop_token& stop);
    /// Whether every entry has been sent, so that only the end record may be missing. Any thread.
    bool hasSentAllEntries() const { return m_hasSentAllEntries; }
    /// Whether something chosen was passed over because it could not be opened.
    bool hasSkippedEntries() const { return m_hasSkippedEntries; }

private:
    struct Entry {
        QString hostPath;
        FileMetadata path;
        EntryType type;
        platform::EntryInfo listed; ///< Of a file, as it was when the choice was walked.
    };

    void add(const QFileInfo& entry, const FileMetadata& parent, const QStringList& ancestors,
             const std::stop_token& stop);
    void skip(const QString& hostPath);
    void sendContent(const Entry& entry, const std::stop_token& stop);
    void writeRecord(RecordKey key, QByteArrayView value = {});

    BufferedTransferStream m_chunker;
    std::vector<Entry> m_entries;
    qint64 m_total = 0;
    bool m_hasSkippedEntries = false;
    std::atomic<bool> m_hasSentAllEntries = false;
};
