#pragma once

#include <QCborArray>
#include <QCborMap>
#include <QObject>
#include <QSharedPointer>

#include <atomic>
#include <type_traits>

class BinderHostObject;
class VBinder;

/// The id under which each peer answers before it has handed out any object.
constexpr qint64 kBootstrapObjectId = 0;
constexpr qint64 kNoObjectId = -1;
/// How often a lookup whose reply is lost is asked in all, as every request of a session's start is.
constexpr int kAsksPerLookup = 3;

template <typename T, typename... Args>
QSharedPointer<T> makeBinderObject(Args&&... args);

/// Base of everything that takes part in binder calls: a BinderProxy, which stands for an object
/// of the device, or a BinderHostObject, which the device calls. Made by makeBinderObject().
class BinderInterface : public QObject {
    Q_OBJECT

public:
    ~BinderInterface() override;

    qint64 objectId() const { return m_objectId; }
    void setObjectId(qint64 id) { m_objectId = id; }
    const QSharedPointer<VBinder>& binder() const { return m_binder; }

protected:
    BinderInterface(QSharedPointer<VBinder> binder, qint64 objectId);

    /// Calls a device object and waits for the reply map, which is empty after a time-out or the
    /// end of the session. Never call it on the thread of the endpoint or of the command handler.
    QCborMap call(qint64 objectId, int functionIndex, const QCborArray& arguments) const;
    /// As `call`, for a function that only looks something up and so does no harm when repeated: while no
    /// reply comes, it is asked again, up to `kAsksPerLookup` times in all, unless the session or the
    /// thread is ending.
    QCborMap lookUp(qint64 objectId, int functionIndex, const QCborArray& arguments) const;

private:
    template <typename T, typename... Args>
    friend QSharedPointer<T> makeBinderObject(Args&&... args);

    void leavePoolThread();
    static void deleteOnOwnThread(BinderInterface* object);

    const QSharedPointer<VBinder> m_binder;
    std::atomic<qint64> m_objectId;
};

/// Makes a proxy or a host object, and registers the latter so that the device can call it.
///
/// A running device call shares the object, so the last reference may drop on any thread; the
/// object is still destroyed on the thread that made it. One made inside a device call belongs to
/// no thread and is destroyed wherever it is dropped.
template <typename T, typename... Args>
QSharedPointer<T> makeBinderObject(Args&&... args)
{
    const QSharedPointer<T> object(new T(std::forward<Args>(args)...), &BinderInterface::deleteOnOwnThread);
    object->leavePoolThread();
    if constexpr (std::is_base_of_v<BinderHostObject, T>)
        object->publish(object);
    return object;
}
