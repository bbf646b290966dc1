/*
 * Shows and follows a desktop notification through asynchronous calls on the session bus. The
 * first answer brings the server's id, which later updates, the closing call and the filter on
 * incoming signals all rely on. At most one call of a toast is under way at a time: an update made
 * meanwhile waits in m_nextText until onAnswer() sends it. Hiding or destroying a toast before its
 * answer leaves the closing to the watcher.
 */
#include "platform/desktop/toast.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPointer>

#include <utility>

namespace platform {
namespace {

constexpr auto kService = "org.freedesktop.Notifications";
constexpr auto kPath = "/org/freedesktop/Notifications";
constexpr int kDisplayTimeMs = 25'000;
constexpr int kPictureSize = 48;

QDBusMessage serverCall(const QString& method, const QVariantList& arguments)
{
    // The server's interface bears the same name as its service, so kService serves as both.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    call.setArguments(arguments);
    return call;
}

/// The application's icon, as pixels: where it is not installed, servers would show a placeholder for its
/// name.
QVariantMap pictureHint()
{
    const QImage picture = QGuiApplication::windowIcon()
                               .pixmap(kPictureSize)
                               .toImage()
                               .convertToFormat(QImage::Format_RGBA8888);
    if (picture.isNull())
        return {};
    constexpr int kBitsPerSample = 8;
    constexpr int kChannels = 4;
    QDBusArgument pixels;
    pixels.beginStructure();
    // The order and types of these fields are fixed by the notification protocol: width, height,
    // bytes per row, alpha, bits per sample, channels, data. A picture of 48 by 48 pixels has rows
    // of 192 bytes and 9216 bytes of data.
    pixels << picture.width() << picture.height() << int(picture.bytesPerLine()) << true << kBitsPerSample
           << kChannels
           << QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
    pixels.endStructure();
    return {{"image-data", QVariant::fromValue(pixels)}};
}

// A `replacedId` of 0 asks for a new notification; any other number replaces the contents of that
// one.
QDBusMessage notifyCall(const ToastText& text, uint replacedId, const QStringList& actions)
{
    const QString application = QCoreApplication::applicationName();
    // The server takes the title as it stands, but the body as markup.
    return serverCall("Notify", {application, replacedId, QString(), text.title, text.body.toHtmlEscaped(),
                                 actions, pictureHint(), kDisplayTimeMs});
}

void closeNotification(uint id)
{
    // The server never gives out 0, so here it means that there is nothing to close.
    if (id != 0)
        QDBusConnection::sessionBus().send(serverCall("CloseNotification", {id}));
}

Toast::DismissReason dismissReason(uint serverReason)
{
    constexpr uint kExpired = 1;
    constexpr uint kClosedByCall = 3;
    // Reason 2, the user's own dismissal, takes the default branch together with numbers that are
    // not known here.
    switch (serverReason) {
    case kExpired:
        return Toast::DismissReason::TimedOut;
    case kClosedByCall:
        return Toast::DismissReason::ApplicationHidden;
    default:
        return Toast::DismissReason::UserCanceled;
    }
}

} // namespace

void Toast::showOnce(const ToastText& text)
{
    QDBusConnection::sessionBus().send(notifyCall(text, 0, {}));
}

Toast::~Toast()
{
    hide();
}

bool Toast::show(const ToastText& text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The signal also carries the action's name, which the slot leaves out, as Qt allows for
    // trailing arguments; the toast offers just one action. Signals about other programs'
    // notifications can arrive too, hence the comparison of ids in both slots.
    bus.connect(kService, kPath, kService, "ActionInvoked", this, SLOT(onActionInvoked(uint)));
    bus.connect(kService, kPath, kService, "NotificationClosed", this,
                SLOT(onNotificationClosed(uint, uint)));
    send(text);
    return true;
}

void Toast::update(const ToastText& text)
{
    // Until the first answer there is no id to replace, and a second call would show a second
    // toast. Later texts overwrite the waiting one. With neither a call under way nor an id, the
    // toast is not on the screen and the text is dropped.
    if (m_awaitingAnswer)
        m_nextText = text;
    else if (m_id != 0)
        send(text);
}

void Toast::hide()
{
    // The flag makes the watcher close a toast whose answer is still to come. Clearing the id
    // makes onNotificationClosed() ignore the server's report of this closing, so no `dismissed`
    // follows.
    m_hidden = true;
    closeNotification(std::exchange(m_id, 0));
}

void Toast::send(const ToastText& text)
{
    m_awaitingAnswer = true;
    // Servers report a click on the toast itself as the action "default".
    const QStringList actions{"default", QCoreApplication::applicationName()};
    const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(notifyCall(text, m_id, actions));

    // The watcher outlives the toast, because only the answer tells which notification to close.
    auto* watcher = new QDBusPendingCallWatcher(call, QCoreApplication::instance());
    // The watcher is its own context, so this also runs when the toast is gone; QPointer is null
    // by then.
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, toast = QPointer(this)] {
        watcher->deleteLater();
        if (toast && !toast->m_hidden)
            toast->onAnswer(*watcher);
        else if (const QDBusPendingReply<uint> answer = *watcher; answer.isValid())
            closeNotification(answer.value());
    });
}

void Toast::onAnswer(const QDBusPendingCall& call)
{
    const QDBusPendingReply<uint> answer = call;
    // The id is still 0 when the answer to show() arrives, which tells it from the answer to an
    // update.
    const bool wasUpdate = m_id != 0;
    const std::optional<ToastText> nextText = std::exchange(m_nextText, std::nullopt);
    m_awaitingAnswer = false;
    if (answer.isError()) {
        if (wasUpdate)
            emit updateFailed();
        else
            emit showFailed(answer.error().name());
        return;
    }

    m_id = answer.value();
    // Sent before the signal, so that a receiver that calls update() finds a call under way and
    // its text waits in turn. For example, after show(), update(A) and update(B) in quick
    // succession, the first answer sends only B and emits `shown`; the second emits `updated`.
    if (nextText)
        send(*nextText);
    if (wasUpdate)
        emit updated();
    else
        emit shown();
}

void Toast::onActionInvoked(uint id)
{
    if (m_id != 0 && id == m_id)
        emit activated();
}

void Toast::onNotificationClosed(uint id, uint reason)
{
    if (m_id == 0 || id != m_id)
        return;
    // Both are set before the signal: a receiver that hides or deletes the toast then closes
    // nothing twice, and the late answer to an update closes that notification instead of bringing
    // the toast back.
    m_id = 0;
    m_hidden = true;
    emit dismissed(dismissReason(reason));
}

} // namespace platform
