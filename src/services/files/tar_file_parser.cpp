#include "services/files/tar_file_parser.h"

#include "core/byte_reader.h"

#include <QDebug>

TarFileParser::TarFileParser(Listener& listener)
    : m_listener(listener)
{
}

void TarFileParser::feed(QByteArrayView chunk)
{
    while (!chunk.isEmpty()) {
        if (isTerminated()) {
            qCritical() << "Attempt to write to terminated TarFileParser";
            return;
        }
        chunk = chunk.sliced(m_state == State::Header ? takeHeader(chunk) : takeValue(chunk));
    }
}

qsizetype TarFileParser::takeHeader(QByteArrayView input)
{
    const qsizetype count = std::min(input.size(), kRecordHeaderSize - m_buffer.size());
    m_buffer.append(input.first(count));
    if (m_buffer.size() == kRecordHeaderSize)
        beginRecord();
    return count;
}

qsizetype TarFileParser::takeValue(QByteArrayView input)
{
    const QByteArrayView part = input.first(std::min<qsizetype>(input.size(), m_remaining));
    if (m_state == State::Data)
        m_listener.onData(part);
    else if (m_state == State::Value)
        m_buffer.append(part);

    m_remaining -= part.size();
    if (m_remaining == 0)
        endRecord();
    return part.size();
}

void TarFileParser::beginRecord()
{
    ByteReader header(asBytes(m_buffer));
    m_key = RecordKey{header.u32()};
    m_remaining = header.u32();
    m_buffer.clear();

    if (m_key == RecordKey::Data)
        reportPendingEntry();
    m_state = stateForValue();
    if (m_remaining == 0 && m_state == State::Data)
        m_listener.onFileEnd();
    if (m_remaining == 0)
        endRecord();
}

TarFileParser::State TarFileParser::stateForValue()
{
    switch (m_key) {
    case RecordKey::Path:
        if (m_remaining > kMaxPathBytes)
            throw std::length_error("a path in the stream is too long");
        return State::Value;
    case RecordKey::Type:
        if (m_remaining == sizeof(EntryType))
            return State::Value;
        qCritical() << "Invalid type length";
        return State::Skipping;
    case RecordKey::Data:
        return m_entryIsUnknown ? State::Skipping : State::Data;
    case RecordKey::End:
        return State::Skipping;
    }
    qCritical() << "Unknown key:" << static_cast<quint32>(m_key);
    return State::Skipping;
}

void TarFileParser::endRecord()
{
    const QByteArray value = std::exchange(m_buffer, {});
    m_state = State::Header;
    if (m_key == RecordKey::End) {
        m_listener.onTerminated();
        m_state = State::Terminated;
    } else if (m_key == RecordKey::Path && !value.isEmpty()) {
        m_pendingPath = QString::fromUtf8(value.constData(), value.size());
    } else if (m_key == RecordKey::Type && !value.isEmpty() && !m_pendingPath.isEmpty()) {
        m_pendingType = static_cast<EntryType>(value.front());
    }
}

void TarFileParser::reportPendingEntry()
{
    if (m_pendingPath.isEmpty())
        return;

    const FileMetadata path = std::exchange(m_pendingPath, {});
    const EntryType type = std::exchange(m_pendingType, EntryType::None);
    m_entryIsUnknown = type != EntryType::File && type != EntryType::Directory;
    if (m_entryIsUnknown)
        qWarning() << "Unknown file type:" << static_cast<int>(type);
    else if (type == EntryType::File)
        m_listener.onNewFile(path);
    else
        m_listener.onNewDirectory(path);
}
