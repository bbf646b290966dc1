#include "binder/object_registry.h"

#include "binder/binder_host_object.h"

#include <QDebug>
#include <QRandomGenerator>

void ObjectRegistry::registerObject(const BinderHostObject& object)
{
    const std::lock_guard lock(m_mutex);
    enter(object);
}

void ObjectRegistry::registerNewObject(BinderHostObject& object)
{
    const std::lock_guard lock(m_mutex);
    object.setObjectId(newObjectId());
    enter(object);
}

ObjectRegistry::Target ObjectRegistry::findObject(qint64 id) const
{
    const std::lock_guard lock(m_mutex);
    if (const auto entry = m_entries.find(id); entry != m_entries.end())
        return entry->second.target;
    qWarning() << "对象ID" << id << "不存在";
    return {};
}

bool ObjectRegistry::contains(const BinderHostObject& object) const
{
    const std::lock_guard lock(m_mutex);
    return holds(object);
}

void ObjectRegistry::remove(qint64 id)
{
    const std::lock_guard lock(m_mutex);
    m_entries.erase(id);
}

void ObjectRegistry::forget(const BinderHostObject& object)
{
    const std::lock_guard lock(m_mutex);
    if (holds(object))
        m_entries.erase(object.objectId());
}

void ObjectRegistry::enter(const BinderHostObject& object)
{
    m_entries.insert_or_assign(object.objectId(), Entry{&object, {object.m_self, object.m_sequence}});
}

bool ObjectRegistry::holds(const BinderHostObject& object) const
{
    const auto entry = m_entries.find(object.objectId());
    return entry != m_entries.end() && entry->second.identity == &object;
}

qint64 ObjectRegistry::newObjectId() const
{
    constexpr quint64 kTopBit = quint64{1} << 63;
    qint64 id = kNoObjectId;
    while (id == kNoObjectId || m_entries.contains(id))
        id = static_cast<qint64>(QRandomGenerator::global()->generate64() | kTopBit);
    return id;
}
