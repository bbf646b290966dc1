#pragma once

#include <QByteArray>
#include <QtEndian>

#include <stdexcept>

/// The stick's own reading and writing of little-endian fields. It shares nothing with the host's,
/// so that one mistake cannot hide on both sides.
namespace wire {

template <typename T>
QByteArray le(T value)
{
    QByteArray field(sizeof value, Qt::Uninitialized);
    qToLittleEndian(value, field.data());
    return field;
}

/// `data` behind its 32-bit length.
inline QByteArray sized(const QByteArray& data)
{
    QByteArray record;
    record.reserve(sizeof(quint32) + data.size());
    return record.append(le<quint32>(quint32(data.size()))).append(data);
}

/// Throws `std::out_of_range` at the end of the data; the stick reports that as a protocol error.
class Reader {
public:
    explicit Reader(QByteArray data)
        : m_data(std::move(data))
    {
    }

    bool atEnd() const { return m_position == m_data.size(); }
    /// Valid for as long as the reader.
    QByteArrayView view(qsizetype size)
    {
        if (size < 0 || size > m_data.size() - m_position)
            throw std::out_of_range("record is cut short");
        m_position += size;
        return QByteArrayView(m_data).sliced(m_position - size, size);
    }
    QByteArray take(qsizetype size) { return view(size).toByteArray(); }
    QByteArray rest() { return take(m_data.size() - m_position); }
    QByteArrayView restView() { return view(m_data.size() - m_position); }
    QByteArray sized() { return take(le<quint32>()); }
    QByteArrayView sizedView() { return view(le<quint32>()); }
    template <typename T>
    T le()
    {
        return qFromLittleEndian<T>(view(sizeof(T)).data());
    }
    template <typename T>
    T be()
    {
        return qFromBigEndian<T>(view(sizeof(T)).data());
    }

private:
    QByteArray m_data;
    qsizetype m_position = 0;
};

} // namespace wire
