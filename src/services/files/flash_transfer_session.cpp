#include "services/files/flash_transfer_session.h"

#include "binder/vbinder.h"
#include "core/log_text.h"
#include "services/files/call_failure.h"
#include "services/files/flash_transfer_stream.h"
#include "services/files/transfer_sender.h"

#include <QFileInfo>

const InterfaceTable IFlashTransferSession::kTable{
    .descriptor = "923e7d105f84c6ba029d7518c3e64209fb57a3190d82c4e15f63b097248da51c",
    .functions = {
        {1, &IFlashTransferSession::exportStream},
        {2, &IFlashTransferSession::cancel},
        {3, &IFlashTransferSession::doClose},
        {4, &IFlashTransferSession::launchFileChooser},
        {5, &IFlashTransferSession::importStream},
    },
};

IFlashTransferSession::IFlashTransferSession(QSharedPointer<VBinder> binder, TransferChooser chooser,
                                             Mode mode)
    : BinderHostObject(binder, kTable)
    , m_chooser(std::move(chooser))
    , m_mode(mode)
    , m_endWithEndpoint(binder->stopToken(), [this] { m_ended.request_stop(); })
{
}

IFlashTransferSession::~IFlashTransferSession()
{
    close();
}

bool IFlashTransferSession::close()
{
    return end(Sending::Stop);
}

QString IFlashTransferSession::receivingFolder()
{
    const std::lock_guard lock(m_choiceMutex);
    return m_mode == Mode::Receive ? m_chosenPaths.value(0) : QString();
}

bool IFlashTransferSession::end(Sending sending)
{
    m_ended.request_stop(); // before the lock, which the walk of a large folder may hold

    const std::lock_guard lock(m_mutex);
    // A newer session ends this one, which the device may be closing at that moment: its close must not
    // find the streams gone and take that for a whole transfer.
    if (m_outcome)
        return *m_outcome;
    // Once the user has chosen, a close without any stream ends a transfer that never happened, and must
    // not pass for one that is done.
    const bool streamCame = m_chosenPaths.isEmpty() || !m_streams.isEmpty() || m_sender;
    const bool received
        = (m_streams.isEmpty() || m_streams.last()->finish() == IFlashTransferStream::Ending::Whole)
          && !m_lostEarlierStream && streamCame;
    const bool sent = !m_sender || (sending == Sending::Finish ? m_sender->finish() : m_sender->stop());
    m_sender.reset();
    m_outcome = received && sent;
    // What a transfer that failed has made stays known, so that a cancel can still remove it.
    if (*m_outcome)
        m_streams.clear();
    return *m_outcome;
}

QSharedPointer<IFlashTransferStream> IFlashTransferSession::exportStream(const StreamType&)
{
    // Whatever type the device names, what it sends is the plain record stream.
    qInfo() << "=Invoked export=";
    const std::lock_guard lock(m_mutex);
    if (!isOpenFor(Mode::Receive) || !QFileInfo(m_chosenPaths.value(0)).isDir())
        return failCall(
            qCritical() << "exportStream failed: the session has ended or does not receive, or no "
                           "folder was chosen to receive into");

    // Each stream is kept to the end of the session, so that a cancel can remove what it created.
    Allowance::Share share = binder()->childObjects().take();
    if (!m_streams.isEmpty() && m_streams.last()->finish() == IFlashTransferStream::Ending::Lost)
        m_lostEarlierStream = true;
    m_streams.append(makeBinderObject<IFlashTransferStream>(
        binder(), platform::ConfinedFolder(m_chosenPaths.first()), std::move(share)));
    return m_streams.last();
}

void IFlashTransferSession::cancel()
{
    qInfo() << "=transfer do cancel=";
    m_ended.request_stop();

    const std::lock_guard lock(m_mutex);
    m_sender.reset();
    // A close that comes after it finds the transfer given up, and not whole.
    m_outcome = m_outcome.value_or(false);
    // A stream that leaves something is kept, so that another cancel can try again.
    m_streams.removeIf([](const QSharedPointer<IFlashTransferStream>& stream) { return stream->discard(); });
    if (!m_streams.isEmpty())
        throw std::runtime_error("some of what the transfer created could not be removed");
}

void IFlashTransferSession::doClose()
{
    qInfo() << "=transfer do close=";
    if (!end(Sending::Finish))
        throw std::runtime_error("the transfer is incomplete");
}

QString IFlashTransferSession::launchFileChooser(const FlashTransferFileChooserType& type)
{
    qInfo() << "= transfer launchFileChooser =";
    const std::unique_lock asking(m_chooserMutex, std::try_to_lock);
    if (!asking)
        throw std::runtime_error("the user is being asked already");

    const QStringList paths = askOnGuiThread(
        m_chooser, TransferChoice::forType(type, m_mode == Mode::Receive), m_ended.get_token());
    if (paths.isEmpty())
        VBinder::setCallFailed();

    const std::scoped_lock lock(m_mutex, m_choiceMutex);
    m_chosenPaths = paths;
    return paths.join(',');
}

qint64 IFlashTransferSession::importStream(const QSharedPointer<DeviceTransferStream>& stream)
{
    // The mode matters: a folder that the user chose to receive files is not on offer.
    std::unique_lock lock(m_mutex);
    if (!stream || !isOpenFor(Mode::Send))
        return failCall(
            qCritical() << "importStream failed: no stream was given, or the session has ended or "
                           "does not send");

    m_sender.reset();
    try {
        m_sender = std::make_unique<TransferSender>(stream, m_chosenPaths, m_ended.get_token());
        qInfo() << "File transfer to the device:" << m_sender->total() << "bytes of files, into its stream"
                << stream->objectId();
        const qint64 total = m_sender->total();
        const quint64 import = ++m_imports;
        lock.unlock(); // the step takes it, and runs at once outside a device call
        // A stick may refuse a write on a stream whose opening it has not seen answered.
        VBinder::afterReply([this, import] { startSending(import); });
        return total;
    } catch (const std::exception& error) {
        return failCall(qCritical() << "importStream failed" << logText(error.what()));
    }
}

void IFlashTransferSession::startSending(quint64 import)
{
    const std::lock_guard lock(m_mutex);
    // A cancel, a close or another `importStream` may have come between the answer and this.
    if (m_sender && m_imports == import)
        m_sender->start();
}
