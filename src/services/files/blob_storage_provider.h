#pragma once

#include "binder/binder_host_object.h"
#include "binder/child_objects.h"
#include "services/files/backup_metadata.h"
#include "services/files/blob_repository.h"
#include "services/files/write_behind.h"

#include <QHash>
#include <QSet>

#include <map>
#include <optional>

class IBlobIterator;

/// The blobs of one backup repository. A blob is written in pieces into a draft, and takes its name
/// at the commit. Calls run one at a time, so a commit follows the pieces sent before it.
class IBlobStorageProvider : public BinderHostObject {
    Q_OBJECT

public:
    IBlobStorageProvider(QSharedPointer<VBinder> binder, BlobRepository repository);
    ~IBlobStorageProvider() override;

private:
    /// What this store knows of a blob's draft, so that a commit publishes only bytes that were sent.
    struct Upload {
        explicit Upload(WriteBehind writeBehind)
            : writeBehind(std::move(writeBehind))
        {
        }

        /// The byte ranges written, disjoint and apart, from start to end. The draft's content when
        /// this store first wrote to it counts as written: it is a resumed attempt.
        std::map<qint64, qint64> written;
        qint64 size = 0; ///< Whatever the draft holds beyond this is left from an earlier attempt.
        /// A piece was not written, or the disk lost some of the draft: only a new upload from the start,
        /// which removes the draft first, can go on.
        bool failed = false;
        WriteBehind writeBehind;
        /// The file that the pieces went into, so that one which has taken the draft's name since is
        /// told from it. None until a piece or an earlier attempt has made the draft.
        platform::FileIdentity identity;

        void addWritten(qint64 start, qint64 end);
        /// The first range below the size that no piece wrote.
        std::optional<std::pair<qint64, qint64>> firstGap() const;
    };

    /// A draft kept open between the pieces of its blob, and the share of the session's open files
    /// that it holds.
    struct OpenDraft {
        platform::RegularFile file;
        std::optional<Allowance::Share> share; ///< Without one, it closes at the end of the call.
        quint64 lastUse = 0;
    };

    static const InterfaceTable kTable;
    /// A stick writes a blob or a few at a time; beyond this, the draft written least recently closes.
    static constexpr size_t kMaxOpenDrafts = 4;

    QByteArray getBlobData(const QString& name, qint64 offset, int size) const;
    BlobMetadata getBlobMetadata(const QString& name) const;
    QSharedPointer<IBlobIterator> createBlobIterator(const QString& prefix);
    void putBlobData(const QString& name, qint64 offset, const QByteArray& data);
    BlobMetadata commitBlob(const QString& name);
    void sync();
    void deleteBlob(const QString& name);

    platform::RegularFile openDraft(const QString& name) const;
    /// The upload's draft, open, and kept so between calls while the bounds allow. Throws
    /// std::system_error, and DraftLost when the draft has lost its name since the upload began.
    OpenDraft& draftOf(const QString& name, Upload& upload);
    /// A share of the session's open files for one more draft, closing the oldest at this store's bound.
    std::optional<Allowance::Share> shareForDraft();
    /// What the draft on the disk holds, as this store starts an upload of it.
    Upload uploadOfDraft(const QString& name) const;
    /// Closes a draft that is kept open, with the result checked. False when the close failed: the draft has
    /// lost a write, which fails its upload.
    bool closeDraft(const QString& name);
    /// Fails the upload, and removes its draft; where that fails, the loss stays marked beside it.
    void abandonUpload(const QString& name);
    /// Removes the upload's draft, unless another file has taken its name, and the mark of its loss.
    void removeDraft(const QString& name, const Upload& upload) const;
    /// Syncs again the repository's folders whose names some store has failed to bring to the disk, in this
    /// store or another, living or gone, and throws while that fails.
    void syncLostFolders() const;
    /// Remembers a loss of the draft across a restart, as far as the disk allows.
    void markLost(const QString& name, const platform::FileIdentity& draft) const;

    const BlobRepository m_repository;
    ChildObjects m_iterators;
    std::map<QString, Upload> m_uploads;
    std::map<QString, OpenDraft> m_openDrafts; ///< At most kMaxOpenDrafts, each of an upload.
    quint64 m_uses = 0;
    /// Those with deletions, drafts or commits that no sync has brought to the disk yet.
    QSet<QString> m_shardsToSync;
};
