/*
 * Cuts a file into base64 slices and wraps each in a finished reply text. The first next() opens
 * the file and fixes the size and the number of slices, and each later call continues from the
 * stored index. An error gives a reply marked as last.
 */
#include "agent/file_slice_reader.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <limits>

DesktopFileEntry describeFile(const QString& path, const QString& token)
{
    const QFileInfo file(path);
    return {token, file.fileName(), QMimeDatabase().mimeTypeForFile(file).name(), file.size()};
}

FileSliceReader::FileSliceReader(const QString& path, const QString& relayId, const QString& token)
    : m_file(path)
    , m_chunk{.relayId = relayId, .token = token}
{
}

FileSliceReader::Reply FileSliceReader::next()
{
    if (const QString error = m_file.isOpen() ? QString() : open(); !error.isEmpty())
        return failure(error);

    // A file of 100000 bytes gives 61440 for slice 0 and the remaining 38560 for slice 1.
    const qint64 wanted = std::min(kSliceBytes, m_chunk.fileSize - m_chunk.chunkIndex * kSliceBytes);
    const QByteArray slice = m_file.read(wanted);
    // A short read means that the file shrank or could not be read; sending it would contradict
    // the announced size.
    if (slice.size() != wanted)
        return failure(m_file.error() == QFile::NoError ? "File changed while reading"
                                                        : m_file.errorString());

    m_chunk.base64Chunk = QString::fromLatin1(slice.toBase64());
    m_chunk.done = m_chunk.chunkIndex + 1 == m_chunk.totalChunks;
    Reply reply{buildDesktopFileReadChunk(m_chunk), m_chunk.done};
    ++m_chunk.chunkIndex;
    return reply;
}

QString FileSliceReader::open()
{
    // Opening a pipe would wait for its writer, and the program's end for that.
    if (const QFileInfo file(m_file); file.exists() && !file.isFile())
        return "Not a regular file";
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return m_file.errorString();

    const DesktopFileEntry entry = describeFile(m_file.fileName(), m_chunk.token);
    m_chunk.fileName = entry.fileName;
    m_chunk.mimeType = entry.mimeType;
    m_chunk.fileSize = m_file.size();
    // Rounds up: 61440 bytes make one slice, 61441 make two. An empty file still gets one, empty
    // and marked as done, so that its request is answered.
    const qint64 slices = std::max<qint64>(1, (m_chunk.fileSize + kSliceBytes - 1) / kSliceBytes);
    if (slices > std::numeric_limits<int>::max())
        return "File is too large";
    m_chunk.totalChunks = static_cast<int>(slices);
    return {};
}

FileSliceReader::Reply FileSliceReader::failure(const QString& errorText) const
{
    // `isLast` keeps its default of true, which ends the read.
    return {buildDesktopFileReadError(m_chunk.relayId, m_chunk.token, errorText)};
}
