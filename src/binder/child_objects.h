#pragma once

#include "binder/binder_host_object.h"

#include <map>
#include <memory>
#include <mutex>

/// Owns the host objects that a function has returned to the device, each until the device
/// releases its id. Thread-safe, and needs no event loop.
class ChildObjects {
public:
    explicit ChildObjects(QSharedPointer<VBinder> binder);
    ~ChildObjects();
    Q_DISABLE_COPY_MOVE(ChildObjects)

    /// Makes a `T` from the endpoint and `args`, and keeps it.
    template <typename T, typename... Args>
    QSharedPointer<T> create(Args&&... args)
    {
        const auto child = makeBinderObject<T>(m_binder, std::forward<Args>(args)...);
        keep(child);
        return child;
    }

    /// Takes every child's id away from the device and hands the children to the caller.
    QList<QSharedPointer<BinderHostObject>> takeAll();

private:
    /// Shared with the slot that hears releases, which may still run while the owner is destroyed.
    struct Table {
        void cancelObject(qint64 id);

        std::mutex mutex;
        std::map<qint64, QSharedPointer<BinderHostObject>> children;
    };

    void keep(const QSharedPointer<BinderHostObject>& child);

    const QSharedPointer<VBinder> m_binder;
    const std::shared_ptr<Table> m_table = std::make_shared<Table>();
    QMetaObject::Connection m_releases;
};
