/*
 * Adapts files to the byte streams: output gathers in memory until flush writes it as a whole, and
 * input comes straight from an unbuffered file.
 */
#include "device/security/streams/file_streams.h"

#include "platform/files.h"

#include <QDir>

#include <stdexcept>

FileBinaryOutputStream::FileBinaryOutputStream(QString path)
    : m_path(std::move(path))
{
}

// The content stays in memory, so a later flush writes all of it again, including what was added
// since.
void FileBinaryOutputStream::flush()
{
    const ByteView content = m_content.buffer();
    if (!platform::writePrivateFile(m_path, QByteArrayView(content.data(), std::ssize(content))))
        throw std::runtime_error("cannot write " + m_path.toStdString());
}

FileBinaryInputStream::FileBinaryInputStream(const QString& path)
    : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw std::runtime_error(m_file.errorString().toStdString());
}

size_t FileBinaryInputStream::read(std::span<uint8_t> out)
{
    const qint64 count = m_file.read(reinterpret_cast<char*>(out.data()), std::ssize(out));
    // Minus one reports an error, while zero is the plain end of the file.
    if (count < 0)
        throw std::runtime_error(m_file.errorString().toStdString());
    return static_cast<size_t>(count);
}

QString pathInside(const QString& directory, const std::string& name)
{
    // A slash becomes %2F, so "a/b" gives the single file name "a%2Fb".
    return QDir(directory).filePath(QString::fromLatin1(QByteArray::fromStdString(name).toPercentEncoding()));
}
