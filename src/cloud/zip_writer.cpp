#include "cloud/zip_writer.h"

#include "cloud/archive_streams.h"

#include <QFile>

#include <quazip.h>
#include <quazipfile.h>

/// Keeps a failed write to itself, so that noticing it does not depend on each path through the zip
/// library passing it on.
class ZipWriter::File : public QFile {
public:
    using QFile::QFile;

    bool hasFailed() const { return m_failed; }

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        m_failed = m_failed || QFile::writeData(data, size) != size;
        return size;
    }

private:
    bool m_failed = false;
};

ZipWriter::ZipWriter(const QString& path)
    : m_file(std::make_unique<File>(path))
    , m_zip(std::make_unique<QuaZip>(m_file.get()))
{
}

ZipWriter::~ZipWriter() = default;

bool ZipWriter::open()
{
    return m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered) && m_zip->open(QuaZip::mdCreate);
}

void ZipWriter::addEntry(const QString& name, const std::function<void(BinaryOStream&)>& fill)
{
    QuaZipFile entry(m_zip.get());
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
        throw IoError();
    ++m_entryCount;
    QIODeviceWrapper stream(entry);
    fill(stream);
    entry.close();
    checkResult(entry.getZipError());
}

void ZipWriter::close()
{
    m_zip->close();
    checkResult(m_zip->getZipError());
}

void ZipWriter::checkResult(int zipError) const
{
    if (zipError != ZIP_OK || m_file->hasFailed())
        throw IoError();
}
