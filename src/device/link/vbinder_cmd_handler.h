#pragma once

#include "device/link/send_queue.h"
#include "device/link/stream_handlers.h"

/// Carries binder packets in both directions while the transfer flag is set.
class VBinderCmdHandler : public StreamCmdHandler {
    Q_OBJECT

public:
    VBinderCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);

public slots:
    /// Queues one packet; when the queue is full the caller waits until it is sent. Any thread.
    void onRecvVBinderPacket(const QByteArray& packet);
    /// Sends what is queued on the calling thread, instead of on this handler's. Any thread.
    void sendQueued() { m_queue.sendNow(); }

signals:
    /// One whole response, its header included.
    void receiveBinderData(const QByteArray& response);

private:
    bool deliver(const QSharedPointer<bytes>& response) override;
    /// A caller waits for each reply, and passing one on takes no longer than queueing a signal.
    bool asksBeforeDelivering() const override { return false; }

    SendQueue m_queue;
};
