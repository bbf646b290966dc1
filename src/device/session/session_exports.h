#pragma once

#include "vnet/slirp_handle.h"

#include <QMutex>
#include <QSharedPointer>

class IPersistLogService;

/// What other threads may use of a device's sessions. It outlives the worker that fills it.
class SessionExports {
public:
    const QSharedPointer<SlirpHandle> network = QSharedPointer<SlirpHandle>::create();

    QSharedPointer<IPersistLogService> persistLogService() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_persistLog;
    }

    void setPersistLogService(QSharedPointer<IPersistLogService> service)
    {
        const QMutexLocker lock(&m_mutex);
        m_persistLog.swap(service);
    }

private:
    mutable QMutex m_mutex; ///< guards m_persistLog
    QSharedPointer<IPersistLogService> m_persistLog;
};
