#pragma once

#include "core/bytes.h"
#include "device/link/usb_command.h"

#include <QMutex>
#include <QObject>

#include <deque>
#include <functional>

/// Records on their way to the stick, sent in order on the next turn of the owner's event loop, or
/// by whoever calls `sendNow` or `sendHereUnlessBusy` first. A failed write drops all that wait. All
/// operations may be called from any thread.
///
/// A queue that drops takes nothing once `queuedBytes` wait, but a record that `beginsAnew` says
/// starts a stream that nothing after it can be used without: that one is taken beyond the bound, in
/// place of the newest such record that waits, and of all that came after that, as that stream is
/// over. So what waits is at most `queuedBytes` and one such record, and a stream's beginning is
/// never dropped for want of room.
class SendQueue : public QObject {
    Q_OBJECT

public:
    enum class WhenFull { SenderWaits, Drop };
    struct Limits {
        size_t batchBytes; ///< The most that shares one command; a larger record travels alone.
        size_t queuedBytes;
        WhenFull whenFull;
        size_t framingBytes = 0; ///< What each record has that counts towards neither limit.
        bool (*beginsAnew)(const bytes& record) = nullptr;
    };
    /// Sends one command's payload; false if it could not be.
    using Sender = std::function<bool(std::span<const uint8_t> payload)>;
    /// The same, but answers nullopt at once, having sent nothing, while the link is in use.
    using SenderUnlessBusy = std::function<std::optional<bool>(std::span<const uint8_t> payload)>;

    SendQueue(QObject* owner, Limits limits, Sender sender, SenderUnlessBusy senderUnlessBusy = {});

    void push(bytes record);
    /// Queues the record without a turn of the owner's loop: the caller promises a `sendHereUnlessBusy`.
    void hold(bytes record);
    /// Sends what waits as one command on the calling thread, if that costs no wait: if no more than
    /// `mostBytes` wait and neither a send nor any other use of the link is under way. Otherwise what
    /// waits goes on the owner's next turn.
    void sendHereUnlessBusy(size_t mostBytes);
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
    /// A batch that could not be sent yet goes first again, as one record.
    void putBack(bytes batch);
    void schedule();
    void scheduleLocked();
    /// Queues the record, unless a queue that drops is full and the record begins nothing anew.
    bool admitLocked(bytes record);
    /// Drops the newest beginning that waits, and all after it.
    void dropOlderBeginningLocked();
    size_t weight(const bytes& record) const { return record.size() - m_limits.framingBytes; }

    const Limits m_limits;
    const Sender m_sender;
    const SenderUnlessBusy m_senderUnlessBusy;
    QMutex m_sendMutex; ///< Held from taking a batch until it is sent, which keeps batches in order.

    QMutex m_mutex; ///< Guards all below.
    std::deque<bytes> m_records;
    size_t m_queuedBytes = 0;
    bool m_scheduled = false;
    bool m_dropping = false;
};
