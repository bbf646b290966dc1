#include "services/files/tar_file_writer.h"

#include "core/byte_writer.h"
#include "core/log_text.h"

#include <QDebug>
#include <QDirIterator>

TarFileWriter::TarFileWriter(BufferedTransferStream::ChunkSink sink)
    : m_chunker(std::move(sink))
{
}

void TarFileWriter::prepare(const QStringList& paths, const std::stop_token& stop)
{
    for (const QString& path : paths) {
        const QFileInfo chosen(QDir::cleanPath(path));
        if (chosen.isRoot())
            throw std::invalid_argument("the root folder has no name to send it under");
        add(chosen, {}, {}, stop);
    }
}

void TarFileWriter::add(const QFileInfo& entry, const FileMetadata& parent, const QStringList& ancestors,
                        const std::stop_token& stop)
{
    const FileMetadata path = parent + '/' + entry.fileName();
    if (entry.isFile()) {
        try {
            const platform::EntryInfo listed = platform::EntryInfo::ofPath(entry.filePath());
            m_entries.push_back({entry.filePath(), path, EntryType::File, listed});
            m_total += listed.size;
        } catch (const std::system_error&) {
            skip(entry.filePath());
        }
        return;
    }
    if (!entry.isDir() || !entry.isReadable())
        return skip(entry.filePath());

    const QString realPath = entry.canonicalFilePath();
    if (ancestors.contains(realPath))
        return;
    m_entries.push_back({entry.filePath(), path, EntryType::Directory, {}});

    const QStringList lineage = ancestors + QStringList{realPath};
    QDirIterator children(entry.filePath(), QDir::AllEntries | QDir::NoDotAndDotDot);
    while (children.hasNext() && !stop.stop_requested())
        add(children.nextFileInfo(), path, lineage, stop);
}

void TarFileWriter::skip(const QString& hostPath)
{
    qCritical() << "open file failed:" << logText(hostPath);
    m_hasSkippedEntries = true;
}

bool TarFileWriter::startReading(const std::stop_token& stop)
{
    for (const Entry& entry : m_entries) {
        if (stop.stop_requested())
            return false;
        writeRecord(RecordKey::Path, entry.path.toUtf8());
        writeRecord(RecordKey::Type, QByteArray(1, static_cast<char>(entry.type)));
        if (entry.type == EntryType::Directory)
            writeRecord(RecordKey::Data);
        else
            sendContent(entry, stop);
    }
    if (stop.stop_requested())
        return false;
    m_hasSentAllEntries = true;
    writeRecord(RecordKey::End);
    m_chunker.finish();
    return true;
}

void TarFileWriter::sendContent(const Entry& entry, const std::stop_token& stop)
{
    const auto fail = [&](const char* why) {
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(entry.hostPath, why).toStdString());
    };
    // Without a data record the receiver creates nothing for the entry.
    std::optional<platform::RegularFile> file;
    try {
        file = platform::RegularFile::openForReading(entry.hostPath);
    } catch (const std::system_error&) {
        return skip(entry.hostPath);
    }
    const auto isAsListed = [&] {
        const platform::EntryInfo now = file->info();
        return now.identity == entry.listed.identity && now.size == entry.listed.size
               && now.modifiedTime == entry.listed.modifiedTime;
    };
    if (!isAsListed())
        fail("it has changed since it was chosen");

    try {
        for (qint64 offset = 0; offset < entry.listed.size;) {
            if (stop.stop_requested())
                return;
            const QByteArray piece = file->readAt(offset, std::min(kChunkSize, entry.listed.size - offset));
            if (piece.isEmpty())
                fail("it has become shorter while it was read");
            writeRecord(RecordKey::Data, piece);
            offset += piece.size();
        }
    } catch (const std::system_error& error) {
        fail(error.what());
    }
    // Before the record that tells the receiver the file is whole.
    if (!isAsListed())
        fail("it has changed while it was read");
    writeRecord(RecordKey::Data);
}

void TarFileWriter::writeRecord(RecordKey key, QByteArrayView value)
{
    const bytes header = ByteWriter().u32(static_cast<quint32>(key)).u32(value.size()).take();
    m_chunker.write(header);
    m_chunker.write(value);
}
