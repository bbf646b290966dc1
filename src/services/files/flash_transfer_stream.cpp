/*
 * Feeds the device's numbered chunks to a parser, whose handler works in the destination folder.
 * The state leaves Receiving once and never returns to it, so one misplaced chunk or parse error
 * ends the intake. The host ends the stream with finish() or discard(), which share the mutex with
 * the device's calls.
 */
#include "services/files/flash_transfer_stream.h"

#include "services/files/call_failure.h"

const InterfaceTable IFlashTransferStream::kTable{
    .descriptor = kDescriptor,
    .order = CallOrder::Arrival,
    .functions = {{1, &IFlashTransferStream::write}, {2, &IFlashTransferStream::doClose}},
};

IFlashTransferStream::IFlashTransferStream(QSharedPointer<VBinder> binder,
                                           platform::ConfinedFolder destination, Allowance::Share share)
    : BinderHostObject(std::move(binder), kTable)
    , m_handler(std::move(destination))
    , m_share(std::move(share))
{
}

IFlashTransferStream::Ending IFlashTransferStream::finish()
{
    binder()->releaseObject(objectId(), false);
    // Comes before the lock, because a queued write() needs the same mutex to complete.
    finishQueuedCalls();

    const std::lock_guard lock(m_mutex);
    // A second call finds Closed here, so it cannot report Whole again.
    const bool whole = std::exchange(m_state, State::Closed) == State::Receiving && m_parser.isTerminated();
    if (!whole)
        m_handler.dropUnfinished();
    try {
        m_handler.finish();
    } catch (const std::exception&) {
        return Ending::Lost;
    }
    return whole ? Ending::Whole : Ending::Partial;
}

bool IFlashTransferStream::discard()
{
    binder()->releaseObject(objectId(), false);

    const std::lock_guard lock(m_mutex);
    // A write() that gets the mutex later finds Closed and throws, so it adds nothing after the
    // removal.
    m_state = State::Closed;
    return m_handler.removeCreated();
}

void IFlashTransferStream::write(int sequence, const QByteArray& chunk)
{
    const std::lock_guard lock(m_mutex);
    if (m_state != State::Receiving)
        throw std::runtime_error("the stream has failed or is closed");
    // After chunks 0 and 1 only 2 is accepted: a 3 or a repeated 1 fails the stream.
    if (sequence != m_expectedSequence) {
        m_state = State::Failed;
        failCall(qCritical().nospace()
                 << "File transfer from the device failed: chunk " << sequence << " came where chunk "
                 << m_expectedSequence << " was due; this and every later chunk fail, and so does the close");
        return;
    }

    ++m_expectedSequence;
    try {
        m_parser.feed(chunk);
    } catch (const std::exception&) {
        m_state = State::Failed;
        throw;
    }
}

void IFlashTransferStream::doClose()
{
    qInfo() << "stream do close";
    const std::lock_guard lock(m_mutex);
    // Closed is no failure here, provided that the parser has seen the end of the stream.
    if (m_state == State::Failed || !m_parser.isTerminated())
        throw std::runtime_error("the stream is incomplete");
}
