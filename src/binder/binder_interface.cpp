#include "binder/binder_interface.h"

#include "binder/vbinder.h"

#include <QThread>

BinderInterface::BinderInterface(QSharedPointer<VBinder> binder, qint64 objectId)
    : m_binder(std::move(binder))
    , m_objectId(objectId)
{
    Q_ASSERT(m_binder);
}

BinderInterface::~BinderInterface() = default;

QCborMap BinderInterface::call(qint64 objectId, int functionIndex, const QCborArray& arguments) const
{
    return m_binder->call(objectId, functionIndex, arguments);
}

void BinderInterface::leavePoolThread()
{
    // A pool thread has no event loop, so nothing queued to it would ever arrive.
    if (m_binder->isPoolThread())
        moveToThread(nullptr);
}

void BinderInterface::deleteOnOwnThread(BinderInterface* object)
{
    const QThread* home = object->thread();
    if (home && home != QThread::currentThread() && home->isRunning())
        object->deleteLater();
    else
        delete object;
}
