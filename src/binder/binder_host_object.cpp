#include "binder/binder_host_object.h"

#include "binder/binder_packet.h"
#include "binder/call_executor.h"
#include "binder/vbinder.h"

BinderHostObject::BinderHostObject(QSharedPointer<VBinder> binder, const InterfaceTable& table,
                                   qint64 objectId)
    : BinderInterface(std::move(binder), objectId)
    , m_table(table)
    , m_sequence(table.order == CallOrder::Arrival ? std::make_shared<CallSequence>() : nullptr)
{
    const bool sendsRevision
        = table.revision && this->binder()->businessVersion() >= table.revision->sinceBusinessVersion;
    setFieldCount(sendsRevision ? binder_key::Revision : binder_key::ReferencedId);
}

BinderHostObject::~BinderHostObject()
{
    binder()->objects().forget(*this);
}

void BinderHostObject::publish(const QSharedPointer<BinderHostObject>& self)
{
    m_self = self;
    if (objectId() == kNoObjectId)
        binder()->objects().registerNewObject(*this);
    else
        binder()->objects().registerObject(*this);
}

void BinderHostObject::ensureRegistered()
{
    if (!binder()->objects().contains(*this))
        binder()->objects().registerNewObject(*this);
}

void BinderHostObject::finishQueuedCalls()
{
    if (m_sequence)
        m_sequence->runQueued();
}

QVariant BinderHostObject::getField(int index) const
{
    if (index == binder_key::Descriptor)
        return QString::fromLatin1(m_table.descriptor);
    if (index == binder_key::ReferencedId)
        return objectId();
    if (index == binder_key::Revision && m_table.revision)
        return m_table.revision->number;
    throw std::out_of_range("index out of range");
}
