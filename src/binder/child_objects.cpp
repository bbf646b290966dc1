#include "binder/child_objects.h"

#include "binder/vbinder.h"

ChildObjects::ChildObjects(QSharedPointer<VBinder> binder)
    : m_binder(std::move(binder))
{
    m_releases = QObject::connect(
        m_binder.data(), &VBinder::cancelObjectSignal, m_binder.data(),
        [table = m_table](qint64 id) { table->cancelObject(id); }, Qt::DirectConnection);
}

ChildObjects::~ChildObjects()
{
    QObject::disconnect(m_releases);
    takeAll();
}

QList<QSharedPointer<BinderHostObject>> ChildObjects::takeAll()
{
    QList<QSharedPointer<BinderHostObject>> taken;
    const std::lock_guard lock(m_table->mutex);
    for (const auto& [id, child] : std::exchange(m_table->children, {})) {
        m_binder->releaseObject(id, true);
        taken.append(child.object);
    }
    return taken;
}

void ChildObjects::forEachChild(const std::function<void(BinderHostObject&)>& visit) const
{
    const std::lock_guard lock(m_table->mutex);
    for (const auto& [id, child] : m_table->children)
        visit(*child.object);
}

Allowance::Share ChildObjects::takeShare() const
{
    return m_binder->childObjects().take();
}

void ChildObjects::keep(const QSharedPointer<BinderHostObject>& child, Allowance::Share share)
{
    const std::lock_guard lock(m_table->mutex);
    m_table->children.emplace(child->objectId(), Child{child, std::move(share)});
}

void ChildObjects::Table::cancelObject(qint64 id)
{
    std::unique_lock lock(mutex);
    const auto entry = children.find(id);
    if (entry == children.end())
        return;
    const QSharedPointer<BinderHostObject> child = entry->second.object;
    lock.unlock();

    // The release runs beside the child's queue, where writes that were sent before it may still wait.
    child->finishQueuedCalls();

    lock.lock();
    const auto released = children.extract(id);
    lock.unlock(); // the child's destructor may take its time
}
