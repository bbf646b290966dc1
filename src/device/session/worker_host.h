#pragma once

#include "core/bytes.h"
#include "device/session/session_exports.h"
#include "device/session/tarnix_transfer_worker.h"

#include <QObject>
#include <QThread>

#include <functional>

/// A device's `TarnixTransferWorker` on its thread, and the device's only way to call it. Once the
/// shutdown has begun, calls are dropped. Destruction shuts the worker down and waits. GUI thread.
class WorkerHost : public QObject {
    Q_OBJECT

public:
    WorkerHost(const QString& serialNumber, ConfigManager* config);
    ~WorkerHost() override;

    /// For making connections. Null once the shutdown has begun.
    const TarnixTransferWorker* worker() const { return m_worker; }
    const SessionExports& exports() const { return m_exports; }

    /// Queues a call of one of the worker's slots.
    template <typename Slot, typename... Args>
    void post(Slot slot, Args... args)
    {
        if (m_worker)
            QMetaObject::invokeMethod(m_worker, std::bind_front(slot, m_worker, args...),
                                      Qt::QueuedConnection);
    }
    /// Calls a slot and waits for it. False when there is no worker to call.
    bool call(void (TarnixTransferWorker::*slot)());

    /// A function that carries one secure-channel message through the session and waits for the reply,
    /// which is empty on failure. Other threads may call it, but must be joined before `beginShutdown`.
    std::function<bytes(const bytes&)> secureExchange();

    void beginShutdown();
    bool isShuttingDown() const { return !m_worker; }

signals:
    /// The worker and its thread have ended.
    void finished();

private:
    SessionExports m_exports;
    QThread m_thread;
    TarnixTransferWorker* m_worker; ///< deleted when its thread ends
};
