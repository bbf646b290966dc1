/*
 * Serves a device's calls on one open file: size, read, write, sync, truncate and release. Calls
 * take m_mutex first and then work on m_file, which is empty once the file is closed; openFile()
 * turns that into an exception, while reads and writes test it themselves. The path is not used to
 * reach the data. It only tells a sync which folders hold the file's name, so followMove must keep
 * it current when the provider moves something.
 */
#include "services/files/fuse_file.h"

#include "core/log_text.h"
#include "services/files/call_failure.h"
#include "services/files/document_metadata.h"

// In order, so that neither a sync nor a release overtakes the writes sent before it.
const InterfaceTable IFuseFile::kTable{
    .descriptor = "com.varnel.vorda.sharedfolder.IFuseFile",
    .revision = kSharedFolderRevision,
    .order = CallOrder::Arrival,
    .functions = {
        {1, &IFuseFile::onGetSize},
        {2, &IFuseFile::onRead},
        {3, &IFuseFile::onWrite},
        {4, &IFuseFile::onFsync},
        {5, &IFuseFile::onRelease},
        {6, &IFuseFile::onTruncate},
    },
};

IFuseFile::IFuseFile(QSharedPointer<VBinder> binder, platform::ConfinedFolder root,
                     platform::ConfinedPath path, platform::RegularFile file, bool writable,
                     Allowance::Share share)
    : BinderHostObject(std::move(binder), kTable)
    , m_root(std::move(root))
    , m_writable(writable)
    , m_path(std::move(path))
    , m_file(std::move(file))
    , m_share(std::move(share))
{
}

qint64 IFuseFile::onGetSize()
{
    const std::lock_guard lock(m_mutex);
    return openFile().size();
}

QByteArray IFuseFile::onRead(qint64 offset, int size)
{
    const std::lock_guard lock(m_mutex);
    if (size <= 0)
        return failCall(qCritical() << "onRead:read size < 0");
    // Must come before the offset check, whose message asks m_file for its size.
    if (!m_file)
        return failCall(qWarning() << "The file is closed, cannot Read data");
    if (offset < 0)
        return failCall(qCritical() << "onRead:offset error==>offset:" << offset << ",file size==>"
                                    << m_file->size());

    try {
        return m_file->readAt(offset, size);
    } catch (const std::system_error& error) {
        return failCall(qCritical() << "onRead:read error==>" << logText(error.what()));
    }
}

int IFuseFile::onWrite(qint64 offset, const QByteArray& data)
{
    const std::lock_guard lock(m_mutex);
    if (data.isEmpty())
        return failCall(qCritical() << "onWrite: data isEmpty");
    if (!m_file || !m_writable)
        return failCall(qCritical() << "onWrite:open filed==>"
                                    << "not open for writing");
    if (offset < 0)
        return failCall(qCritical() << "onWrite: offset error==>" << offset);

    try {
        m_file->writeAt(offset, data);
        // The reply is the full length or a failure, never a partial count.
        return static_cast<int>(data.size());
    } catch (const std::system_error& error) {
        close(); // the file has lost the write, and stays lost for its other openings
        return failCall(qCritical() << "onWrite:write error==>" << logText(error.what()));
    }
}

void IFuseFile::onFsync()
{
    const std::lock_guard lock(m_mutex);
    qInfo() << "File save to disk";
    try {
        // On a closed file this throws a plain std::runtime_error, which the handler below does
        // not catch, so it leaves the method.
        openFile().sync();
        syncFoldersIfLost();
    } catch (const std::system_error& error) {
        failCall(qCritical() << "onFsync:sync error==>" << logText(error.what()));
    }
}

void IFuseFile::onRelease()
{
    // Also reached from the provider when the shared folder closes. If the device has released the
    // file before, m_file is empty and there is nothing left to close.
    const std::lock_guard lock(m_mutex);
    qInfo() << "File Object close file";
    try {
        if (m_file)
            m_file->close();
    } catch (const std::system_error& error) {
        failCall(qCritical() << "onRelease:close error==>" << logText(error.what()));
    }
    close();
}

int IFuseFile::onTruncate(int size)
{
    const std::lock_guard lock(m_mutex);
    qInfo() << "File Truncate";
    platform::RegularFile& file = openFile();
    // A failed resize throws past giveUp, so the record of lost writes goes only when the content
    // has gone.
    file.resize(size);
    // What was lost is gone with the content, and what the device writes from now on is all there is.
    if (size == 0)
        platform::losses::giveUp(file.identity());
    return size;
}

void IFuseFile::followMove(const platform::ConfinedPath& from, const platform::ConfinedPath& to)
{
    const std::lock_guard lock(m_mutex);
    const QStringList& names = m_path.names();
    const qsizetype depth = from.names().size();
    // Whole names are compared, so moving "/a" leaves "/ab/c" alone. The root is excluded because
    // its depth of 0 would match every file, and the size test must precede first(depth), which
    // needs that many names.
    if (from.isRoot() || names.size() < depth || names.first(depth) != from.names())
        return;
    // With the file at "/a/b/c.txt", a move of "/a" to "/x" keeps "b" and "c.txt" and gives
    // "/x/b/c.txt". If the file itself moved, no names remain and the result is `to`.
    platform::ConfinedPath moved = to;
    for (const QString& name : names.sliced(depth))
        moved = moved / name;
    m_path = std::move(moved);
}

void IFuseFile::syncFoldersIfLost() const
{
    try {
        // A power cut that takes a folder's name away takes everything below it too.
        for (platform::ConfinedPath holder = m_path.parent();; holder = holder.parent()) {
            // For "/a/b/c.txt" this asks about "/a/b", then "/a", then the root, which is checked
            // before the loop ends.
            m_root.syncFolderIfLost(holder);
            if (holder.isRoot())
                break;
        }
    } catch (const std::system_error& error) {
        // A file that another program has moved is vouched for by the change that moved it.
        if (!platform::isMissing(error))
            throw;
    }
}

void IFuseFile::close()
{
    // File and share go together, so that a closed file does not go on using up a place. The
    // caller holds m_mutex.
    m_file.reset();
    m_share.reset();
}

platform::RegularFile& IFuseFile::openFile()
{
    // The caller must hold m_mutex for as long as it uses the reference, since close() destroys
    // the file behind it.
    if (!m_file)
        throw std::runtime_error("the file is closed");
    return *m_file;
}
