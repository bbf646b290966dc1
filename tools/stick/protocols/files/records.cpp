#include "records.h"

#include "local_file.h"
#include "wire.h"

#include <QDir>

namespace files {
namespace {

enum Key : quint32 { Path, Data, End, Type };
enum EntryType : char { File = 1, Folder = 2 };

constexpr qsizetype kHeaderBytes = 8;

void require(bool condition, const char* breach)
{
    if (!condition)
        throw std::runtime_error(breach);
}

} // namespace

RecordSource::RecordSource(const QString& path, qsizetype chunkBytes)
    : m_base(QFileInfo(path).absolutePath())
    , m_chunkBytes(chunkBytes)
    , m_entries{QFileInfo(path)}
{
}

QByteArray RecordSource::nextChunk()
{
    QByteArray chunk;
    chunk.reserve(m_chunkBytes);
    while (chunk.size() < m_chunkBytes && !(m_ended && m_taken == m_pending.size())) {
        if (m_taken == m_pending.size()) {
            m_pending.resize(0);
            m_taken = 0;
            produce();
        }
        const qsizetype count = std::min(m_pending.size() - m_taken, m_chunkBytes - chunk.size());
        chunk.append(m_pending.constData() + m_taken, count);
        m_taken += count;
    }
    return chunk;
}

void RecordSource::produce()
{
    if (m_file.isOpen()) {
        const QByteArray piece = m_file.read(m_chunkBytes);
        addRecord(Data, piece);
        if (piece.isEmpty())
            m_file.close();
    } else if (!m_entries.isEmpty()) {
        beginEntry(m_entries.takeFirst());
    } else {
        addRecord(End);
        m_ended = true;
    }
}

void RecordSource::beginEntry(const QFileInfo& entry)
{
    addRecord(Path, '/' + QDir(m_base).relativeFilePath(entry.absoluteFilePath()).toUtf8());
    addRecord(Type, QByteArray(1, entry.isDir() ? Folder : File));
    if (entry.isDir()) {
        addRecord(Data);
        m_entries = QDir(entry.filePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot) + m_entries;
    } else {
        openLocal(m_file, entry.filePath(), QIODevice::ReadOnly);
    }
}

void RecordSource::addRecord(quint32 key, const QByteArray& value)
{
    m_pending.reserve(m_pending.size() + kHeaderBytes + value.size());
    m_pending += wire::le(key);
    m_pending += wire::le<quint32>(quint32(value.size()));
    m_pending += value;
}

RecordSink::RecordSink(QString folder)
    : m_folder(std::move(folder))
{
}

void RecordSink::feed(const QByteArray& chunk)
{
    m_pending += chunk;
    while (m_pending.size() >= kHeaderBytes) {
        wire::Reader header(m_pending.left(kHeaderBytes));
        const auto key = header.le<quint32>();
        const qsizetype length = header.le<quint32>();
        if (m_pending.size() < kHeaderBytes + length)
            return;
        onRecord(key, m_pending.mid(kHeaderBytes, length));
        m_pending.remove(0, kHeaderBytes + length);
    }
}

void RecordSink::onRecord(quint32 key, const QByteArray& value)
{
    require(!m_ended, "a record follows the end");
    if (key == Data)
        return onData(value);

    require(!m_file.isOpen(), "a file lacks its empty last record");
    if (key == Path)
        m_path = QString::fromUtf8(value);
    else if (key == Type && value.size() == 1)
        m_type = value[0];
    else
        require(m_ended = key == End, "unknown record");
}

void RecordSink::onData(const QByteArray& data)
{
    if (const QString path = std::exchange(m_path, {}); !path.isEmpty()) {
        require(path.startsWith('/') && path == QDir::cleanPath(path), "malformed path");
        if (m_type == Folder)
            return require(data.isEmpty() && (m_folder.isEmpty() || QDir().mkdir(m_folder + path)),
                           "unusable folder");
        openLocal(m_file, m_folder.isEmpty() ? "/dev/null" : m_folder + path, QIODevice::WriteOnly);
    }
    require(m_file.isOpen() && m_file.write(data) == data.size(), "data of no file");
    if (data.isEmpty())
        m_file.close();
}

} // namespace files
