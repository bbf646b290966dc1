/*
 * Builds the listing record of a file or folder from what the file system reports, leaving out
 * hidden names before the disk is asked.
 */
#include "services/files/document_metadata.h"

namespace {

constexpr int kFileSupportsWrite = 2;
constexpr int kFolderSupportsCreate = 8;

} // namespace

DocumentMetadata::DocumentMetadata(const QString& name, const platform::EntryInfo& entry)
    : mimeType(entry.isFolder ? kFolderMimeType : "application/octet-stream")
    , displayName(name)
    , lastModified(entry.modifiedTime)
    , size(entry.size)
    , fileName(name)
{
    // A read-write folder gets 8 and a read-write file 2; for a read-only entry the flags stay 0.
    if (entry.isReadWrite)
        flags = entry.isFolder ? kFolderSupportsCreate : kFileSupportsWrite;
}

std::optional<DocumentMetadata> DocumentMetadata::ofListed(const platform::ConfinedFolder& root,
                                                           const platform::ConfinedPath& path)
{
    if (path.name().startsWith('.'))
        return std::nullopt;
    const std::optional<platform::EntryInfo> entry = root.tryInfo(path);
    return entry ? std::optional(DocumentMetadata(path.name(), *entry)) : std::nullopt;
}
