/*
 * Answers the page's requests to open a file chooser and to read the chosen files. A choice maps a
 * new token to each path, and a later read request must name such a token. Each read then loops
 * through a pool job, a send and a pause until its last slice or a failed send. Tokens, the read
 * counter and the socket are used on the GUI thread; just the reader goes to the pool.
 */
#include "agent/desktop_relay.h"

#include "agent/file_slice_reader.h"
#include "agent/web_socket_controller.h"
#include "core/log_text.h"
#include "core/uuid.h"

#include <QDebug>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrentRun>

namespace {

constexpr std::chrono::milliseconds kSlicePause{16};
constexpr int kMaxRunningReads = 256; // each holds a file open; further requests get an error

} // namespace

DesktopRelay::DesktopRelay(QWidget* window, WebSocketController& socket)
    : m_window(window)
    , m_socket(socket)
{
}

bool DesktopRelay::handleDesktopRelayEvent(const GatewayMessage& message)
{
    if (message.kind == GatewayMessageKind::InvalidDesktopEvent) {
        qWarning() << "invalid desktop relay event:" << logText(message.errorText);
        return true;
    }
    if (message.kind != GatewayMessageKind::DesktopEvent)
        return false;

    switch (message.desktopEvent.kind) {
    case DesktopRelayKind::DialogOpen:
        handleDesktopDialogOpenEvent(message.desktopEvent);
        break;
    case DesktopRelayKind::FileRead:
        handleDesktopFileReadEvent(message.desktopEvent);
        break;
    // An unknown action is logged and still counts as handled, so the caller does not go on to
    // treat it as another kind of message.
    case DesktopRelayKind::Unknown:
        qWarning() << "unsupported desktop relay event:" << logText(message.desktopEvent.action);
        break;
    }
    return true;
}

// open() returns at once, and the answer is sent from `finished`. The relay is that connection's
// context, so a relay destroyed earlier sends nothing.
void DesktopRelay::handleDesktopDialogOpenEvent(const DesktopRelayEvent& event)
{
    auto* dialog = new QFileDialog(m_window, tr("选择文件"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(event.multiSelections ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    connect(dialog, &QDialog::finished, this, [this, dialog, relayId = event.relayId](int result) {
        reportChoice(relayId, result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    dialog->open();
}

// An empty list is reported as a cancelled dialog. Without a connection no tokens are made, since
// the page could not learn them.
void DesktopRelay::reportChoice(const QString& relayId, const QStringList& paths)
{
    if (!m_socket.isConnected())
        return;
    DesktopDialogResult result{.relayId = relayId, .canceled = paths.isEmpty()};
    for (const QString& path : paths) {
        const QString token = createUuidString();
        m_relayTokens.insert(token, path);
        result.files.append(describeFile(path, token));
    }
    sendDesktopRelayResponse(buildDesktopDialogResult(result));
}

void DesktopRelay::handleDesktopFileReadEvent(const DesktopRelayEvent& event)
{
    const QString path = m_relayTokens.value(event.token);
    if (path.isEmpty() || m_runningReads >= kMaxRunningReads) {
        const char* reason = path.isEmpty() ? "File token not found" : "Too many files are being read";
        sendDesktopRelayResponse(buildDesktopFileReadError(event.relayId, event.token, reason));
        return;
    }
    // Counts the whole read, not a slice. sendNextSlice() gives the place back once, when the read
    // ends.
    ++m_runningReads;
    sendNextSlice(std::make_shared<FileSliceReader>(path, event.relayId, event.token));
}

// Starts the next slice only after the previous one was sent, so a reader is never used by two
// jobs at once.
void DesktopRelay::sendNextSlice(const std::shared_ptr<FileSliceReader>& reader)
{
    if (m_socket.backlogBytes() > kMaxBacklogBytes) {
        sendNextSliceLater(reader);
        return;
    }
    auto* job = new QFutureWatcher<FileSliceReader::Reply>(this);
    connect(job, &QFutureWatcherBase::finished, this, [this, job, reader] {
        job->deleteLater();
        const FileSliceReader::Reply reply = job->result();
        // A failed send ends the read. Otherwise the pause limits one file to about 3.8 MB a
        // second: 61440 bytes every 16 ms.
        if (sendDesktopRelayResponse(reply.text) && !reply.isLast)
            sendNextSliceLater(reader);
        else
            --m_runningReads;
    });
    // The job shares ownership of the reader, which therefore outlives a relay destroyed in the
    // meantime.
    job->setFuture(QtConcurrent::run([reader] { return reader->next(); }));
}

void DesktopRelay::sendNextSliceLater(const std::shared_ptr<FileSliceReader>& reader)
{
    QTimer::singleShot(kSlicePause, this, [this, reader] { sendNextSlice(reader); });
}

bool DesktopRelay::sendDesktopRelayResponse(const QString& text)
{
    QString error;
    if (m_socket.sendTextMessage(text, &error))
        return true;
    qWarning() << "desktop relay response send failed:"
               << "state=" << connectionStateName(m_socket.state()) << "reason=" << error;
    return false;
}
