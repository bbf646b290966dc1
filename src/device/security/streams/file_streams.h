#pragma once

#include "device/security/streams/binary_istream.h"
#include "device/security/streams/memory_output_stream.h"

#include <QFile>
#include <QString>

#include <string>

/// Writes a small secret file. Nothing reaches the disk before `flush`, which replaces the file in one step
/// with one that only the user can read, or throws `std::runtime_error`.
class FileBinaryOutputStream : public BinaryOStream {
public:
    explicit FileBinaryOutputStream(QString path);

    void write(ByteView data) override { m_content.write(data); }
    void seek(size_t position) override { m_content.seek(position); }
    void flush() override;

private:
    QString m_path;
    SecureMemoryOutputStream m_content;
};

/// Reads a file without keeping a copy in a buffer. Failures are thrown as `std::runtime_error`.
class FileBinaryInputStream : public BinaryIStream {
public:
    explicit FileBinaryInputStream(const QString& path);

    size_t read(std::span<uint8_t> out) override;

private:
    QFile m_file;
};

/// Percent-encodes `name`, so that a serial within it cannot lead out of `directory`.
QString pathInside(const QString& directory, const std::string& name);
