#pragma once

#include "binder/binder_proxy.h"
#include "binder/pending_calls.h"
#include "services/files/flash_transfer_stream.h"
#include "services/files/tar_file_writer.h"

#include <deque>
#include <thread>

/// The device's own IFlashTransferStream, into which the host writes.
class DeviceTransferStream : public BinderProxy {
    Q_OBJECT

public:
    static constexpr auto kDescriptor = IFlashTransferStream::kDescriptor;

    using BinderProxy::BinderProxy;
    PendingCall write(int sequence, const QByteArray& chunk) const;
    /// Tells the device that the stream ends before its end record, which will never come.
    void breakOff() const;
};

/// Sends one choice of files to the device on a thread of its own, once started, no faster than the
/// device answers the chunks. Destroying it stops the thread.
class TransferSender {
public:
    /// 8 MiB, 20 ms of a USB 3 line: enough to keep the link busy while the device's answers wait for
    /// its threads and its next read, and all the memory that a transfer holds.
    static constexpr size_t kMaxUnansweredChunks = 128;
    /// Far longer than an ordinary call, because flash memory can stall for seconds.
    static constexpr std::chrono::seconds kStallTimeout{60};

    /// Walks the choice on the calling thread, until `stop` if that comes first.
    TransferSender(QSharedPointer<DeviceTransferStream> stream, const QStringList& paths,
                   const std::stop_token& stop);

    qint64 total() const { return m_writer.total(); }
    /// Starts sending; called once. A sender that was never started has delivered nothing.
    void start();
    /// Stops sending at once. True only when the device had taken all of the stream by then, and
    /// every file chosen was read.
    bool stop();
    /// The same, though once the end record is on its way it waits for the device to take the
    /// chunks that are out, which a device that closes on the last chunk may not have been heard to.
    bool finish();

private:
    void run(const std::stop_token& stop);
    void send(int sequence, const QByteArray& chunk);
    void awaitOldestChunk();

    const QSharedPointer<DeviceTransferStream> m_stream;
    TarFileWriter m_writer;
    // Used by the thread alone, and by others after it has been joined.
    std::stop_token m_stop;
    std::deque<PendingCall> m_unanswered;
    bool m_failed = false;
    bool m_delivered = false; ///< The device has taken every chunk, the end record's too.
    std::jthread m_thread;
};
