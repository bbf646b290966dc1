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
    /// A caller waits for each reply, and passing a few packets on takes no longer than queueing a
    /// signal. A large answer takes a while to decode, and the stick has more by then: on a USB 3 line
    /// asking after the decoding of 4 MiB idled it for as long again.
    bool asksBeforeDelivering(const bytes& response) const override
    {
        return response.size() > kPromptDeliveryBytes;
    }
    std::optional<uint32_t> asksAsAnswersBeginAbove() const override { return kPromptDeliveryBytes; }

    static constexpr uint32_t kPromptDeliveryBytes = 64 * 1024;

    SendQueue m_queue;
};
