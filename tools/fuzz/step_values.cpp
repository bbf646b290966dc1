/*
 * Converts between the bytes of a step and the values it uses. For numbers, texts and blobs, a
 * first byte tells a compact form, such as a table position, from a literal one. StepValues only
 * moves forward through its data, so values must be read in the order in which StepValueWriter
 * wrote them. Both sides share the tables and marks here, and a change to one side needs its match
 * in the other. Texts passed to hear() extend the table of names, so the same byte may pick
 * another text later.
 */
#include "fuzz/step_values.h"

#include "binder/binder_packet.h"
#include "core/byte_writer.h"
#include "services/files/document_metadata.h"

#include <QCborMap>

#include <cstring>
#include <limits>

namespace {
constexpr uint8_t kRunMark = 0x80;
constexpr uint8_t kSizeBitsMask = 0x1f;
constexpr size_t kNumberBytes = sizeof(qint64);
/// A text byte from here on gives the length of the UTF-8 that follows; below, it picks a name.
constexpr uint8_t kLiteralMark = 192;
} // namespace

const QStringList& DrawnNames::fixed()
{
    // Inputs store positions in this list, so inserting or moving a name changes what existing
    // inputs mean.
    static const QStringList names{"",
                                   "/",
                                   "/a.txt",
                                   "/folder",
                                   "/folder/b.txt",
                                   "/.hidden",
                                   "/new",
                                   "/new.txt",
                                   "/link",
                                   "/link/secret",
                                   "/link/../secret",
                                   "/../secret",
                                   "../secret",
                                   "/folder/../a.txt",
                                   "//a.txt",
                                   "/a.txt/",
                                   "a.txt",
                                   "new",
                                   "..",
                                   ".",
                                   "r",
                                   "w",
                                   "rw",
                                   "rwt",
                                   "wa",
                                   "text/plain",
                                   kFolderMimeType,
                                   "0",
                                   "1",
                                   "-1",
                                   "0123456789abcdef0123456789abcdef",
                                   "0123",
                                   ".0123",
                                   "ab/cd",
                                   "tar",
                                   "tar_zlib",
                                   "folder",
                                   "file",
                                   "image",
                                   "\xe6\x96\x87\xe4\xbb\xb6"};
    return names;
}

QString DrawnNames::at(qsizetype index) const
{
    // Heard texts follow the fixed ones: with 40 fixed names, index 40 is the first heard. An
    // index past both gives a null string.
    return index < fixed().size() ? fixed()[index] : m_heard.value(index - fixed().size());
}

void DrawnNames::hear(const QStringList& texts)
{
    // With the 40 fixed names this makes at most 104, below kLiteralMark, so one byte can reach
    // every name. Texts are only appended, which keeps earlier positions valid.
    constexpr qsizetype kMaxHeard = 64;
    for (const QString& text : texts) {
        if (m_heard.size() < kMaxHeard && !m_heard.contains(text) && !fixed().contains(text))
            m_heard.append(text);
    }
}

const std::vector<qint64>& StepValues::numbers()
{
    using Int = std::numeric_limits<int>;
    using Long = std::numeric_limits<qint64>;
    static const std::vector<qint64> values{
        0,          1,          -1,          2,           3,         16,        100, 4096, 65536, 1 << 20,
        Int::max(), Int::min(), Long::max(), Long::min(), 1LL << 31, 1LL << 32, 640, 480,  30};
    return values;
}

ByteView StepValues::take(size_t count)
{
    // m_next never passes the end, so the subtraction cannot wrap. With 10 bytes, 7 of them read,
    // take(8) returns the last 3.
    const size_t taken = std::min(count, m_data.size() - m_next);
    m_next += taken;
    return m_data.subspan(m_next - taken, taken);
}

qint64 StepValues::number()
{
    const uint8_t pick = byte();
    if (pick < numbers().size())
        return numbers()[pick];
    // Starts at zero because the input may end early; the bytes that are absent then stay zero.
    qint64 value = 0;
    const ByteView raw = take(kNumberBytes);
    std::memcpy(&value, raw.data(), raw.size());
    return value;
}

QString StepValues::text()
{
    const uint8_t pick = byte();
    // The remainder keeps any pick in range: with 40 names, 42 gives index 2. From 192 on, the
    // excess is a length, so 195 reads three bytes.
    if (pick < kLiteralMark)
        return m_names.at(pick % m_names.count());
    return QString::fromUtf8(toByteArray(take(pick - kLiteralMark)));
}

QByteArray StepValues::blob()
{
    const uint8_t length = byte();
    if (!(length & kRunMark))
        return toByteArray(take(length));
    // The size is a power of two up to the cap: 0x8a gives 1024 bytes, while 0x96 would give
    // 4194304 and is cut to 4190208.
    const qsizetype size = std::min(qsizetype(1) << (length & kSizeBitsMask), kMaxBlobBytes);
    return QByteArray(size, char(byte()));
}

qint64 StepValues::deviceId()
{
    constexpr qint64 kFirstDeviceId = 100;
    return kFirstDeviceId + byte();
}

QCborValue StepValues::cbor()
{
    // What the parser gives for a damaged item may not even be put in an array, so that is nothing.
    QCborParserError parsing;
    // Asks for more than can be left, and take() trims it to the rest. Nothing can be read after
    // this, so CBOR has to be the last value of a step.
    const QCborValue value = QCborValue::fromCbor(toByteArray(take(m_data.size())), &parsing);
    return parsing.error == QCborError::NoError ? value : QCborValue();
}

StepValueWriter& StepValueWriter::byte(uint8_t value)
{
    m_bytes.push_back(value);
    return *this;
}

StepValueWriter& StepValueWriter::number(qint64 value)
{
    const auto& known = StepValues::numbers();
    const auto found = std::find(known.begin(), known.end(), value);
    if (found != known.end())
        return byte(uint8_t(found - known.begin()));
    // 255 announces a literal only while the table has fewer than 256 entries. The eight bytes
    // must be in the host's order, since number() copies them unchanged.
    byte(std::numeric_limits<uint8_t>::max());
    ByteWriter writer;
    writer.u64(quint64(value));
    const bytes raw = writer.take();
    m_bytes.insert(m_bytes.end(), raw.begin(), raw.end());
    return *this;
}

StepValueWriter& StepValueWriter::text(const QString& value)
{
    const qsizetype known = DrawnNames::fixed().indexOf(value);
    if (known >= 0)
        return byte(uint8_t(known));
    // One byte holds mark and length together, which leaves 255 - 192 = 63 bytes for the text; the
    // rest is dropped.
    const QByteArray utf8 = value.toUtf8().left(std::numeric_limits<uint8_t>::max() - kLiteralMark);
    byte(uint8_t(kLiteralMark + utf8.size()));
    m_bytes.insert(m_bytes.end(), utf8.begin(), utf8.end());
    return *this;
}

StepValueWriter& StepValueWriter::heard(int index)
{
    // Resolves to the intended text only if the host has said that many by then. heard(2) writes
    // 42, which wraps to fixed name 2 while nothing has been heard.
    return byte(uint8_t(DrawnNames::fixed().size() + index));
}

StepValueWriter& StepValueWriter::blob(const QByteArray& value)
{
    // Cut to 127 bytes, as a greater length would set kRunMark and be read as a run.
    byte(uint8_t(std::min<qsizetype>(value.size(), kRunMark - 1)));
    m_bytes.insert(m_bytes.end(), value.begin(),
                   value.begin() + std::min<qsizetype>(value.size(), kRunMark - 1));
    return *this;
}

StepValueWriter& StepValueWriter::run(uint8_t sizeBits, uint8_t fill)
{
    // blob() uses just the low five bits of sizeBits, so 10 and 42 both describe 1024 bytes.
    return byte(kRunMark | sizeBits).byte(fill);
}

StepValueWriter& StepValueWriter::cbor(const QCborValue& value)
{
    const QByteArray encoded = value.toCbor();
    // No length is written, because cbor() on the reading side consumes everything to the end.
    m_bytes.insert(m_bytes.end(), encoded.begin(), encoded.end());
    return *this;
}

QCborMap deviceReference(const QString& descriptor, qint64 id)
{
    return {{binder_key::Descriptor, descriptor}, {binder_key::ReferencedId, id}};
}
