#pragma once

#include "platform/durable_file.h"
#include "services/files/tar_file_parser.h"
#include "services/files/write_behind.h"

#include <QHash>

#include <functional>
#include <vector>

/// Turns the entries of one stream into folders and files under the folder that the user chose.
///
/// It only ever creates: a top-level entry whose name is taken gets another, and a deeper entry
/// must lie in a folder of the same stream. A file is written under a temporary name in the chosen
/// folder, and takes its own name only once it is whole and on the disk (platform::DurableFile), so
/// that a kill or a broken stream never leaves a part of it under its name; a stream removes the
/// temporary files that a killed one left. It throws for whatever it cannot store. It writes on
/// the caller's thread, which is what holds the sender back when the disk is slow.
class HandleParseData : public TarFileParser::Listener {
public:
    explicit HandleParseData(platform::ConfinedFolder root);

    void onNewFile(const FileMetadata& path) override;
    void onNewDirectory(const FileMetadata& path) override;
    void onData(QByteArrayView data) override;
    void onFileEnd() override { m_fileEnded = true; }
    void onTerminated() override { closeFile(); }

    /// Syncs the file being written, if there is one, and gives it its name. Throws when that fails.
    void closeFile();
    /// Returns when all that it created has reached the disk, names included. Throws when some
    /// of it may not have.
    void finish();
    /// Removes what it created, but no folder that somebody has put other things into. False
    /// when something that it created stays for another reason; another call tries that again.
    bool removeCreated();
    /// Drops the file being written, unless all of its data has come: where a stream fails or breaks
    /// off, what it began must not take the file's name.
    void dropUnfinished();

private:
    struct Created {
        platform::ConfinedPath path;
        /// Tells the entry from another that has taken its name since. None when it could not be learnt:
        /// the entry then stays, as it might be another's.
        std::optional<platform::FileIdentity> identity;
    };
    /// Makes the entry, throwing std::system_error with file_exists when the name is taken, and gives
    /// its identity.
    using Creator = std::function<std::optional<platform::FileIdentity>(const platform::ConfinedPath&)>;

    platform::ConfinedPath create(const platform::ConfinedPath& source, EntryType type,
                                  const Creator& creator);
    Created generateUniquePath(const QString& name, EntryType type, const Creator& creator) const;
    /// Removes the entry if it is still the one created. False when it stays for another reason than
    /// the user's files in it.
    bool remove(const Created& created, const char* transfer) const;
    platform::ConfinedPath nestedTarget(const platform::ConfinedPath& source) const;

    const platform::ConfinedFolder m_root;
    QHash<QString, QString> m_topLevelFolders; ///< From the name in the stream to the name on disk.
    std::vector<Created> m_created;
    std::optional<platform::DurableFile> m_file;
    platform::ConfinedPath m_filePath; ///< Where the file being written goes, as the stream names it.
    qint64 m_offset = 0;
    bool m_fileEnded = false; ///< the empty record that ends the data of the file being written has come
    bool m_lost = false;      ///< A write or a sync has failed, so some of what arrived is not on the disk.
    WriteBehind m_writeBehind;
};
