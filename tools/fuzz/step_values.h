#pragma once

#include "core/bytes.h"

#include <QCborValue>
#include <QStringList>

#include <cstdint>

/// The texts that the steps of one input choose from: a fixed list of names that mean something to
/// the services, then those that the host has said in its replies, such as the ids that it made up.
class DrawnNames {
public:
    static const QStringList& fixed();

    qsizetype count() const { return fixed().size() + m_heard.size(); }
    QString at(qsizetype index) const;
    void hear(const QStringList& texts);

private:
    QStringList m_heard;
};

/// Reads the values of one step from its bytes, and makes up zeros once they run out. Each way of
/// reading has a counterpart in StepValueWriter, from which the seeds are made.
class StepValues {
public:
    /// Numbers that a byte below their count stands for; a byte above is followed by eight of the number.
    static const std::vector<qint64>& numbers();
    /// At most what one binder response carries.
    static constexpr qsizetype kMaxBlobBytes = (4 << 20) - 4096;

    StepValues(ByteView data, const DrawnNames& names)
        : m_data(data)
        , m_names(names)
    {
    }

    uint8_t byte() { return m_next < m_data.size() ? m_data[m_next++] : 0; }
    bool flag() { return byte() & 1; }
    qint64 number();
    /// A name of `DrawnNames`, or the bytes that follow as UTF-8.
    QString text();
    /// Up to 127 bytes that follow, or a large run of one byte.
    QByteArray blob();
    /// An id that the device might give one of its objects.
    qint64 deviceId();
    /// The rest, decoded as CBOR; undefined if it is none.
    QCborValue cbor();

private:
    ByteView take(size_t count);

    ByteView m_data;
    const DrawnNames& m_names;
    size_t m_next = 0;
};

/// Writes what StepValues reads.
class StepValueWriter {
public:
    StepValueWriter& byte(uint8_t value);
    StepValueWriter& number(qint64 value);
    StepValueWriter& text(const QString& value);
    /// The text that the host said as the `index`th of its own.
    StepValueWriter& heard(int index);
    StepValueWriter& blob(const QByteArray& value);
    StepValueWriter& run(uint8_t sizeBits, uint8_t fill);
    StepValueWriter& cbor(const QCborValue& value);

    ByteView data() const { return m_bytes; }

private:
    bytes m_bytes;
};

/// A reference to an object of the device, as it sends one.
QCborMap deviceReference(const QString& descriptor, qint64 id);
