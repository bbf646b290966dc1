#include "services/files/transfer_sender.h"

#include "binder/vbinder.h"
#include "core/log_text.h"

#include <QDeadlineTimer>
#include <QDebug>

namespace {

constexpr std::chrono::milliseconds kStopCheckInterval{10};

} // namespace

PendingCall DeviceTransferStream::write(int sequence, const QByteArray& chunk) const
{
    // The sender's thread only sends, so it writes each chunk itself.
    return binder()->startCall(objectId(), 1, packArgs(sequence, chunk), VBinder::Sending::FromCaller);
}

void DeviceTransferStream::breakOff() const
{
    postRemote(2);
}

TransferSender::TransferSender(QSharedPointer<DeviceTransferStream> stream, const QStringList& paths,
                               const std::stop_token& stop)
    : m_stream(std::move(stream))
    , m_writer(std::bind_front(&TransferSender::send, this))
{
    m_writer.prepare(paths, stop);
    if (stop.stop_requested())
        throw std::runtime_error("the transfer was cancelled");
}

void TransferSender::start()
{
    m_thread = std::jthread(std::bind_front(&TransferSender::run, this));
}

bool TransferSender::stop()
{
    m_thread = {}; // asks the thread to stop, and joins it
    return m_delivered && !m_failed && !m_writer.hasSkippedEntries();
}

bool TransferSender::finish()
{
    // The wait ends, at the latest, at the stall time-out or at the end of the endpoint.
    if (m_thread.joinable() && m_writer.hasSentAllEntries())
        m_thread.join();
    return stop();
}

void TransferSender::run(const std::stop_token& stop)
{
    m_stop = stop;
    try {
        const bool ended = m_writer.startReading(stop);
        while (!m_unanswered.empty() && !stop.stop_requested())
            awaitOldestChunk();
        // A chunk that the stop has held back never went out.
        m_delivered = ended && m_unanswered.empty() && !stop.stop_requested();
    } catch (const std::exception& error) {
        qCritical() << "File transfer to the device failed:" << logText(error.what());
        m_failed = true;
        // At once, rather than leave the device to wait for the rest until its time-out.
        m_stream->breakOff();
    }
}

void TransferSender::send(int sequence, const QByteArray& chunk)
{
    if (m_unanswered.size() == kMaxUnansweredChunks)
        awaitOldestChunk();
    if (!m_stop.stop_requested())
        m_unanswered.push_back(m_stream->write(sequence, chunk));
}

void TransferSender::awaitOldestChunk()
{
    const QDeadlineTimer deadline(kStallTimeout);
    while (!m_unanswered.front().isAnswered(kStopCheckInterval)) {
        if (m_stop.stop_requested())
            return;
        if (deadline.hasExpired())
            throw std::runtime_error("the device has stopped answering");
    }
    if (!m_unanswered.front().waitForReply().value(binder_key::Succeeded).toBool())
        throw std::runtime_error("the device did not take a chunk");
    m_unanswered.pop_front();
}
