#pragma once

#include "binder/allowance.h"
#include "binder/binder_host_object.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

/// Owns the host objects that a function has returned to the device, each until the device
/// releases its id. Each counts against the session's VBinder::childObjects(). Thread-safe, and
/// needs no event loop.
class ChildObjects {
public:
    explicit ChildObjects(QSharedPointer<VBinder> binder);
    ~ChildObjects();
    Q_DISABLE_COPY_MOVE(ChildObjects)

    /// Makes a `T` from the endpoint and `args`, and keeps it. Throws AllowanceExceeded when the
    /// device holds as many as it may.
    template <typename T, typename... Args>
    QSharedPointer<T> create(Args&&... args)
    {
        Allowance::Share share = takeShare();
        const auto child = makeBinderObject<T>(m_binder, std::forward<Args>(args)...);
        keep(child, std::move(share));
        return child;
    }

    /// Takes every child's id away from the device and hands the children to the caller.
    QList<QSharedPointer<BinderHostObject>> takeAll();
    /// Calls `visit` with each child that is a `T`, under the table's lock: it must neither make nor
    /// release children.
    template <typename T>
    void forEach(const std::function<void(T&)>& visit) const
    {
        forEachChild([&](BinderHostObject& child) {
            if (T* const wanted = qobject_cast<T*>(&child))
                visit(*wanted);
        });
    }

private:
    /// Shared with the slot that hears releases, which may still run while the owner is destroyed.
    struct Child {
        QSharedPointer<BinderHostObject> object;
        Allowance::Share share;
    };
    struct Table {
        void cancelObject(qint64 id);

        std::mutex mutex;
        std::map<qint64, Child> children;
    };

    Allowance::Share takeShare() const;
    void forEachChild(const std::function<void(BinderHostObject&)>& visit) const;
    void keep(const QSharedPointer<BinderHostObject>& child, Allowance::Share share);

    const QSharedPointer<VBinder> m_binder;
    const std::shared_ptr<Table> m_table = std::make_shared<Table>();
    QMetaObject::Connection m_releases;
};
