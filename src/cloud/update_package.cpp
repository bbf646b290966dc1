#include "cloud/update_package.h"

#include "core/paths.h"

#include <QDir>

#include <quazip.h>
#include <quazipfile.h>

#include <stdexcept>

namespace {

constexpr qint64 kChunkBytes = 4096;

[[noreturn]] void fail(const QString& reason)
{
    throw std::runtime_error(reason.toStdString());
}

bool staysInside(QString name)
{
    name.replace('\\', '/');
    return !QDir::isAbsolutePath(name) && !name.contains(QChar::Null) && !name.split('/').contains("..");
}

class Extraction {
public:
    Extraction(QuaZip& zip, const QString& folder, const PackageLimits& limits)
        : m_zip(zip)
        , m_folder(folder)
        , m_left(limits)
    {
    }

    void extractCurrentEntry()
    {
        if (--m_left.maxEntries < 0)
            fail("too many entries");
        QuaZipFileInfo64 info;
        if (!m_zip.getCurrentFileInfo(&info))
            fail("Failed to get current file info:" + QString::number(m_zip.getZipError()));
        if (!staysInside(info.name) || info.isSymbolicLink())
            fail("unsafe entry: " + info.name);

        if (!info.name.endsWith('/'))
            extractFile(info.name);
        else if (!QDir().mkpath(m_folder + '/' + info.name))
            fail("Failed to create folder:" + info.name);
    }

private:
    void extractFile(const QString& name)
    {
        QuaZipFile entry(&m_zip);
        if (!entry.open(QIODevice::ReadOnly))
            fail("Failed to open file inside zip:" + name + ' ' + QString::number(entry.getZipError()));
        QFile target(m_folder + '/' + name);
        QDir().mkpath(QFileInfo(target).path());
        // Never over an existing file: the archive itself may lie in the folder.
        if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            fail("Failed to open output file:" + target.fileName() + ' ' + target.errorString());
        copy(entry, target);
        // Only closing the entry compares what came out with the checksum that the archive gives.
        entry.close();
        if (entry.getZipError() != UNZ_OK)
            fail("Failed to read file inside zip:" + name + ' ' + QString::number(entry.getZipError()));
    }

    /// Counts what comes out, since the sizes that an archive states may lie.
    void copy(QuaZipFile& entry, QFile& target)
    {
        for (QByteArray chunk; !(chunk = entry.read(kChunkBytes)).isEmpty();) {
            m_left.maxBytes -= chunk.size();
            if (m_left.maxBytes < 0)
                fail("unpacked size too large");
            if (target.write(chunk) != chunk.size())
                fail("Failed to write to output file:" + target.fileName() + ' ' + target.errorString());
        }
        if (entry.getZipError() != UNZ_OK)
            fail("Failed to read file inside zip:" + target.fileName() + ' '
                 + QString::number(entry.getZipError()));
        if (!target.flush())
            fail("Failed to write to output file:" + target.fileName() + ' ' + target.errorString());
    }

    QuaZip& m_zip;
    const QString m_folder;
    PackageLimits m_left;
};

} // namespace

QString updateTempDir()
{
    return dataRootDir() + "/temp";
}

void removeUpdateTempDir()
{
    QDir(updateTempDir()).removeRecursively();
}

void extractPackage(const QString& packagePath, const QString& folder, const PackageLimits& limits)
{
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly))
        fail("read open failed");
    QuaZip zip(&package);
    if (!zip.open(QuaZip::mdUnzip))
        fail("Failed to open zip file for unzip:" + QString::number(zip.getZipError()));

    Extraction extraction(zip, folder, limits);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile())
        extraction.extractCurrentEntry();
    // The end of the entries and a damaged directory look alike but for the error.
    if (zip.getZipError() != UNZ_OK)
        fail("Failed to read the zip directory:" + QString::number(zip.getZipError()));
}
