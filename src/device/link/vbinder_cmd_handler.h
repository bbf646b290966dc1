#pragma once

#include "device/link/send_queue.h"
#include "device/link/stream_handlers.h"

#include <functional>
#include <memory>
#include <mutex>

/// Carries binder packets in both directions while the transfer flag is set.
class VBinderCmdHandler : public StreamCmdHandler {
    Q_OBJECT

public:
    /// Sees a response on the thread that receives it, and returns true for one that it has dealt
    /// with there, which is then not delivered.
    using ArrivalTaker = std::function<bool(ByteView response)>;

    VBinderCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);
    ~VBinderCmdHandler() override;

    /// Replaces the taker; an empty one takes nothing. Once this returns, the one before runs no
    /// more. Any thread.
    void setArrivalTaker(ArrivalTaker taker);

public slots:
    /// Queues one packet; when the queue is full the caller waits until it is sent. With `writesNow` the
    /// caller sends it at once, with all that was queued before it. Any thread.
    void onRecvVBinderPacket(const QByteArray& packet, bool writesNow = false);

signals:
    /// One whole response, its header included, in the receiving buffer that it arrived in.
    void receiveBinderData(const QSharedPointer<bytes>& response);

private:
    /// Shared with the connection that runs on the receiving thread, which may outlive this handler.
    struct Arrivals {
        std::mutex mutex; ///< Held while the taker runs; guards the members below.
        ArrivalTaker taker;
        QSharedPointer<bytes> taken; ///< The last response that the taker dealt with.
    };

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
    const std::shared_ptr<Arrivals> m_arrivals = std::make_shared<Arrivals>();
    QMetaObject::Connection m_arrivalConnection;
};
