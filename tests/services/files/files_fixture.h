#pragma once

#include "core/byte_writer.h"
#include "services/files/record_stream.h"
#include "support/lent_folders/lent_folders.h"
#include "support/support.h"

#include <QDirIterator>

#include <sys/resource.h>

#include <csignal>
#include <map>

// The function indices of the host's interfaces.
namespace folder {
enum { QueryRoot = 1, Query, QueryChildren, Open, Create, Delete, Rename, Move, Copy, Iterate };
}
namespace file {
enum { GetSize = 1, Read, Write, Fsync, Release, Truncate };
}
namespace iterator {
enum { Rewind = 1, NextBatch, Close };
}
namespace backup {
enum { List = 1, Open, Create, AvailableSpace, FolderPath };
}
namespace blob {
enum { GetData = 1, GetMetadata, Iterate, Put, Commit, Sync, Delete };
}
namespace transfer {
enum { OpenExport = 1, OpenImport, HostMetadata };
enum { ExportStream = 1, Cancel, Close, Choose, ImportStream };
enum { Write = 1, CloseStream };
} // namespace transfer

/// Each path below a folder with its content; "<folder>" for a folder, "<other>" for a link or FIFO.
using Tree = std::map<QString, QByteArray>;

inline Tree treeOf(const QString& root)
{
    Tree tree;
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        const bool isPlain = !entry.isSymLink() && (entry.isFile() || entry.isDir());
        tree[entry.filePath().mid(root.size())] = !isPlain        ? "<other>"
                                                  : entry.isDir() ? "<folder>"
                                                                  : readFile(entry.filePath());
    }
    return tree;
}

inline QByteArray record(quint32 key, const QByteArray& value = {})
{
    return toByteArray(ByteWriter().u32(key).u32(value.size()).take()) + value;
}

inline QByteArray entryRecords(const QString& path, char type, const QByteArray& content = {})
{
    return record(0, path.toUtf8()) + record(3, QByteArray(1, type))
           + (content.isEmpty() ? "" : record(1, content)) + record(1);
}

inline QByteArray fileRecords(const QString& path, const QByteArray& content)
{
    return entryRecords(path, 1, content);
}
inline QByteArray folderRecords(const QString& path)
{
    return entryRecords(path, 2);
}
inline QByteArray endRecord()
{
    return record(2);
}

/// One field of each record in a list.
inline QStringList textsOf(const QCborValue& list, int field)
{
    QStringList texts;
    for (const QCborValue& item : list.toArray())
        texts.append(item[field].toString());
    return texts;
}

/// The sizes of an iterator's batches before the first empty one.
inline QList<qsizetype> batchSizes(const StickBinder& listing)
{
    QList<qsizetype> sizes;
    while (const qsizetype size = listing.call(iterator::NextBatch).value().toArray().size())
        sizes.append(size);
    return sizes;
}

/// While it lives, this process can write no file beyond a size, and a write across it is cut short.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        const rlimit limit{bytes, m_before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &m_before); }

private:
    rlimit m_before{};
};

class FilesTest : public testing::Test {
protected:
    struct Export {
        StickBinder session;
        StickBinder stream;
    };

    static QCborValue kind(const char* name)
    {
        return QCborArray{FlashTransferFileChooserType::kWireName, name};
    }
    static QCborValue streamType(const char* name) { return QCborArray{StreamType::kWireName, name}; }

    /// A transfer to the host that is ready for its first chunk.
    Export beginExport() const
    {
        const StickBinder session = host.transfers.open(transfer::OpenExport);
        session.call(transfer::Choose, kind("folder")).value();
        return {session, session.open(transfer::ExportStream, streamType("tar_zstd"))};
    }

    static QString madeFolder(const QString& path)
    {
        QDir().mkpath(path);
        return path;
    }

    LogCapture log;
    const QString base = makeTempFolder();
    const QString root = madeFolder(base + "/lent");
    LentFolders host{root};
};
