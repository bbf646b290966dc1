#pragma once

#include "binder/binder_host_object.h"
#include "platform/regular_file.h"

#include <mutex>

/// One open file of the shared folder. It is closed when the device says so or releases the object.
class IFuseFile : public BinderHostObject {
    Q_OBJECT

public:
    IFuseFile(QSharedPointer<VBinder> binder, platform::RegularFile file, bool writable);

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

    const bool m_writable;
    std::mutex m_mutex; ///< Guards m_file.
    std::optional<platform::RegularFile> m_file;
};
