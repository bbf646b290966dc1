#pragma once

#include "core/bytes.h"
#include "device/link/usb_command.h"

#include <QMutex>
#include <QObject>

#include <deque>
#include <functional>

/// Records on their way to the stick, sent in order on the next turn of the owner's event loop, or
/// by whoever calls `sendNow` first. A failed write drops all that wait. `push` and `sendNow` may be
/// called from any thread.
class SendQueue : public QObject {
    Q_OBJECT

public:
    enum class WhenFull { SenderWaits, Drop };
    struct Limits {
        size_t batchBytes; ///< The most that shares one command; a larger record travels alone.
        size_t queuedBytes;
        WhenFull whenFull;
        size_t framingBytes = 0; ///< What each record has that counts towards neither limit.
    };
    /// Sends one command's payload; false if it could not be.
    using Sender = std::function<bool(std::span<const uint8_t> payload)>;

    SendQueue(QObject* owner, Limits limits, Sender sender);

    void push(bytes record);
    /// Sends the record on the calling thread, after all that waits, without a turn of the owner's
    /// loop, for a sender that would only wait for it.
    void pushAndSend(bytes record);
    /// Sends all that waits, in order, on the calling thread.
    void sendNow();

signals:
    /// The turn to send came and found the queue empty.
    void nothingToSend();

private:
    void clear();
    void sendScheduled();
    /// False when nothing is left to send.
    bool sendBatch();
    bytes takeBatch();
    void scheduleLocked();
    size_t weight(const bytes& record) const { return record.size() - m_limits.framingBytes; }

    const Limits m_limits;
    const Sender m_sender;
    QMutex m_sendMutex; ///< Held from taking a batch until it is sent, which keeps batches in order.

    QMutex m_mutex; ///< Guards all below.
    std::deque<bytes> m_records;
    size_t m_queuedBytes = 0;
    bool m_scheduled = false;
    bool m_dropping = false;
};
