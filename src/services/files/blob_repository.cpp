#include "services/files/blob_repository.h"

#include "core/log_text.h"
#include "platform/durable_file.h"

#include <QDebug>

using platform::ConfinedFolder;
using platform::FileIdentity;

namespace {

/// A draft is told by its inode and its birth, which stay the same across a restart; the device's number
/// may not.
QByteArray markOf(const FileIdentity& draft)
{
    return QByteArray::number(draft.inode) + ' ' + QByteArray::number(draft.birthNanoseconds);
}

} // namespace

bool BlobRepository::isDraftLost(const QString& name, const FileIdentity& draft) const
{
    if (platform::losses::isLost(draft))
        return true;
    try {
        const platform::RegularFile mark = folder.openFile(lossMarkPath(name), ConfinedFolder::Open::Read);
        return mark.readAt(0, 64) == markOf(draft);
    } catch (const std::system_error& error) {
        // One that cannot be read may say that the draft is lost.
        return !platform::isMissing(error);
    }
}

void BlobRepository::markDraftLost(const QString& name, const FileIdentity& draft) const
{
    platform::losses::markLost(draft);
    const platform::ConfinedPath mark = lossMarkPath(name);
    folder.ensureFolder(mark.parent());
    platform::DurableFile file(folder, mark.parent());
    file.file().writeAt(0, markOf(draft));
    file.publish(mark, ConfinedFolder::IfExists::Replace, platform::FolderSync::Now);
}

void BlobRepository::forgetDraftLoss(const QString& name) const
{
    try {
        folder.removeFile(lossMarkPath(name));
    } catch (const std::system_error& error) {
        if (!platform::isMissing(error))
            qWarning() << "A mark of a lost blob draft stays:" << logText(folder.hostPath(lossMarkPath(name)))
                       << logText(error.what());
    }
}
