#pragma once

#include "binder/allowance.h"
#include "binder/binder_host_object.h"
#include "platform/regular_file.h"

#include <mutex>

/// One open file of the shared folder. It is closed when the device says so or releases the object,
/// and when a write or a sync fails, so that no later sync vouches for what was lost.
class IFuseFile : public BinderHostObject {
    Q_OBJECT

public:
    /// `share` is its place among the session's open files.
    IFuseFile(QSharedPointer<VBinder> binder, platform::RegularFile file, bool writable,
              Allowance::Share share);

    /// Closes the file; every other call fails from then on.
    void onRelease();

private:
    static const InterfaceTable kTable;

    qint64 onGetSize();
    QByteArray onRead(qint64 offset, int size);
    int onWrite(qint64 offset, const QByteArray& data);
    void onFsync();
    int onTruncate(int size);

    platform::RegularFile& openFile();
    void close();

    const bool m_writable;
    std::mutex m_mutex; ///< Guards the two below.
    std::optional<platform::RegularFile> m_file;
    std::optional<Allowance::Share> m_share; ///< While the file is open.
};
