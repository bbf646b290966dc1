#pragma once

#include <QSharedPointer>

#include <memory>
#include <mutex>
#include <unordered_map>

class BinderHostObject;
class CallSequence;

/// Which id names which host object. Proxies are not entered: their ids are the device's, so they
/// can neither be called by it nor displace a host object. Thread-safe.
class ObjectRegistry {
public:
    struct Target {
        QWeakPointer<BinderHostObject> object;
        std::shared_ptr<CallSequence> sequence;
    };

    /// Enters the object under the id it has, in place of any other.
    void registerObject(const BinderHostObject& object);
    /// Gives the object a random negative id that no other has, and enters it.
    void registerNewObject(BinderHostObject& object);

    /// Empty for an unknown id.
    Target findObject(qint64 id) const;
    bool contains(const BinderHostObject& object) const;

    void remove(qint64 id);
    /// Removes the object's id unless a successor has taken it over.
    void forget(const BinderHostObject& object);

private:
    struct Entry {
        const BinderHostObject* identity;
        Target target;
    };

    void enter(const BinderHostObject& object);
    bool holds(const BinderHostObject& object) const;
    qint64 newObjectId() const;

    mutable std::mutex m_mutex; ///< Guards m_entries.
    std::unordered_map<qint64, Entry> m_entries;
};
