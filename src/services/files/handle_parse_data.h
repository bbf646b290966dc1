#pragma once

#include "platform/confined_folder.h"
#include "services/files/tar_file_parser.h"
#include "services/files/write_behind.h"

#include <QHash>

#include <functional>
#include <vector>

/// Turns the entries of one stream into folders and files under the folder that the user chose.
///
/// It only ever creates: a top-level entry whose name is taken gets another, and a deeper entry
/// must lie in a folder of the same stream. It throws for whatever it cannot store. It writes on
/// the caller's thread, which is what holds the sender back when the disk is slow.
class HandleParseData : public TarFileParser::Listener {
public:
    explicit HandleParseData(platform::ConfinedFolder root);

    void onNewFile(const FileMetadata& path) override;
    void onNewDirectory(const FileMetadata& path) override;
    void onData(QByteArrayView data) override;
    void onFileEnd() override { m_fileEnded = true; }
    void onTerminated() override { closeFile(); }

    /// Syncs and closes the file being written, if there is one. Throws when that fails.
    void closeFile();
    /// Returns when all that it created has reached the disk, names included. Throws when some
    /// of it may not have.
    void finish();
    /// Removes what it created, but no folder that somebody has put other things into. False
    /// when something that it created stays for another reason.
    bool removeCreated();
    /// Removes the file being written, unless all of its data has come: where a stream fails or breaks
    /// off, what it began must not stand under the file's name. False when that file stays.
    bool removeUnfinished();

private:
    struct Created {
        platform::ConfinedPath path;
        quint64 identity;
    };
    using Creator = std::function<void(const platform::ConfinedPath&)>;

    platform::ConfinedPath create(const platform::ConfinedPath& source, EntryType type,
                                  const Creator& creator);
    platform::ConfinedPath generateUniquePath(const QString& name, EntryType type,
                                              const Creator& creator) const;
    platform::ConfinedPath nestedTarget(const platform::ConfinedPath& source) const;

    const platform::ConfinedFolder m_root;
    QHash<QString, QString> m_topLevelFolders; ///< From the name in the stream to the name on disk.
    std::vector<Created> m_created;
    std::optional<platform::RegularFile> m_file;
    qint64 m_offset = 0;
    bool m_fileEnded = false; ///< the empty record that ends the data of the file being written has come
    bool m_lost = false;      ///< A write or a sync has failed, so some of what arrived is not on the disk.
    WriteBehind m_writeBehind;
};
