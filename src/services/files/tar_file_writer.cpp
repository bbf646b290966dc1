#include "services/files/tar_file_writer.h"

#include "core/byte_writer.h"
#include "core/log_text.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>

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
        m_entries.push_back({entry.filePath(), path, EntryType::File});
        m_total += entry.size();
        return;
    }
    if (!entry.isDir() || !entry.isReadable())
        return skip(entry.filePath());

    const QString realPath = entry.canonicalFilePath();
    if (ancestors.contains(realPath))
        return;
    m_entries.push_back({entry.filePath(), path, EntryType::Directory});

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
    for (const auto& [hostPath, path, type] : m_entries) {
        if (stop.stop_requested())
            return false;
        writeRecord(RecordKey::Path, path.toUtf8());
        writeRecord(RecordKey::Type, QByteArray(1, static_cast<char>(type)));
        if (type == EntryType::Directory)
            writeRecord(RecordKey::Data);
        else
            sendContent(hostPath, stop);
    }
    if (stop.stop_requested())
        return false;
    m_hasSentAllEntries = true;
    writeRecord(RecordKey::End);
    m_chunker.finish();
    return true;
}

void TarFileWriter::sendContent(const QString& hostPath, const std::stop_token& stop)
{
    // Without a data record the receiver creates nothing for the entry.
    QFile file(hostPath);
    if (!QFileInfo(hostPath).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return skip(hostPath);

    QByteArray piece(kChunkSize, Qt::Uninitialized);
    qint64 count = 0;
    do {
        count = file.read(piece.data(), piece.size());
        if (count < 0)
            throw std::runtime_error(
                QStringLiteral("cannot read %1: %2").arg(hostPath, file.errorString()).toStdString());
        writeRecord(RecordKey::Data, QByteArrayView(piece).first(count));
    } while (count > 0 && !stop.stop_requested());
}

void TarFileWriter::writeRecord(RecordKey key, QByteArrayView value)
{
    const bytes header = ByteWriter().u32(static_cast<quint32>(key)).u32(value.size()).take();
    m_chunker.write(header);
    m_chunker.write(value);
}
