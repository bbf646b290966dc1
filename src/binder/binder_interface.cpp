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

QCborMap BinderInterface::lookUp(qint64 objectId, int functionIndex, const QCborArray& arguments) const
{
    for (int asked = 1;; ++asked) {
        QCborMap reply = call(objectId, functionIndex, arguments);
        if (!reply.isEmpty() || asked == kAsksPerLookup || m_binder->isClosed()
            || QThread::currentThread()->isInterruptionRequested())
            return reply;
        qWarning("The device did not answer lookup %d of object %lld; asking again", functionIndex,
                 static_cast<long long>(objectId));
    }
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
