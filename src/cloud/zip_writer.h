#pragma once

#include <QString>

#include <functional>
#include <memory>

class BinaryOStream;
class QuaZip;

/// Writes a new zip archive. Once it is open, every failure throws IoError.
class ZipWriter {
public:
    explicit ZipWriter(const QString& path);
    ~ZipWriter();

    [[nodiscard]] bool open();
    /// What `fill` has written stays in the archive also when it throws.
    void addEntry(const QString& name, const std::function<void(BinaryOStream&)>& fill);
    int entryCount() const { return m_entryCount; }
    /// The archive is whole only when this has returned.
    void close();

private:
    class File;

    void checkResult(int zipError) const;

    const std::unique_ptr<File> m_file;
    const std::unique_ptr<QuaZip> m_zip;
    int m_entryCount = 0;
};
