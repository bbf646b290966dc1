// Each step is something that the agent's gateway, its page or the user does to one chat session: a text
// or binary message on the WebSocket, the socket's or the page's change of state, the user's answer to a
// file chooser, or a new address of the gateway. The session, its socket controller, the file relay and
// the task are the real ones; the socket and the browser are stand-ins that the steps drive. Dispatch is as
// in the chat window.

#include "agent/gateway_session.h"
#include "agent/agent_task.h"
#include "agent/desktop_relay.h"
#include "agent/gateway_codec.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/session_census.h"
#include "fuzz/watched_folder.h"
#include "support/files.h"

#include <QApplication>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QThreadPool>

#include <deque>

using namespace std::chrono_literals;
using WebsocketDomain::ClientEvent;
using WebsocketDomain::ClientEventType;
using WebsocketDomain::ConnectionState;
using WebviewDomain::SessionEventType;
using WebviewDomain::SessionState;

namespace {

// More than the default of `split`, as one file read already takes several steps: opening the
// chooser, answering it and reading.
constexpr size_t kMaxSteps = 24;
/// Stands in a text for the last token that the host gave the page, which no input could guess.
constexpr char kTokenMark[] = "$TOKEN";
/// More than one slice of the relay, so that a read takes several.
constexpr int kChosenFileSize = 100000;
constexpr int kSecretPrefixSize = 48; // whole groups of three, so its Base64 stands alone

// `Count` is only the divisor for a step's kind: 8 gives 8 % 6 = 2, `Choose`.
enum class Act : uint8_t { Text, Binary, Choose, Socket, Page, Gateway, Count };

/// What was sent to the gateway, and what the gateway sends next. GUI thread.
class ScriptedSocket : public IWebSocketClientPort {
public:
    void deliver(const ClientEvent& event)
    {
        // The state changes before the handler is called, so a session that asks for it while
        // handling the event sees the new one. Texts, binary messages and errors leave it alone.
        if (event.type == ClientEventType::StateChanged || event.type == ClientEventType::Connected
            || event.type == ClientEventType::Disconnected)
            m_state = event.type == ClientEventType::StateChanged ? event.state
                      : event.type == ClientEventType::Connected  ? ConnectionState::Connected
                                                                  : ConnectionState::Disconnected;
        if (m_handler)
            m_handler(event);
    }
    void settle()
    {
        while (!m_pending.empty()) {
            // Copied and removed before it is delivered, because the handler may call `open` or
            // `close`, which add to this queue. What they add is delivered by the same loop.
            const ClientEvent event = m_pending.front();
            m_pending.pop_front();
            deliver(event);
        }
    }

    void setEventHandler(EventHandler handler) override { m_handler = std::move(handler); }
    bool open(const QUrl& url, QString*) override
    {
        check(url.isValid() && url.host() == "127.0.0.1", "the socket goes only to the gateway on this host");
        // Only queued: the caller has returned from `open` before it hears of the connection,
        // which happens at the next `settle`.
        m_pending.push_back({.type = ClientEventType::StateChanged, .state = ConnectionState::Connecting});
        m_pending.push_back({.type = ClientEventType::Connected});
        return true;
    }
    void close() override
    {
        // A socket that is already disconnected does not report it a second time.
        if (m_state != ConnectionState::Disconnected)
            m_pending.push_back({.type = ClientEventType::Disconnected});
    }
    bool sendText(const QString& text, QString*) override
    {
        check(QJsonDocument::fromJson(text.toUtf8()).isObject(), "what the host sends is well formed");
        // Kept even when the socket is not connected and the call returns false, so the search for
        // secrets covers these texts too.
        sent.append(text);
        return m_state == ConnectionState::Connected;
    }
    bool sendBinary(const QByteArray&, QString*) override { return m_state == ConnectionState::Connected; }
    bool isConnected() const override { return m_state == ConnectionState::Connected; }
    ConnectionState state() const override { return m_state; }
    qint64 backlogBytes() const override { return 0; }

    // Grows over the whole session; `Chat` searches it for tokens and for the secret.
    QStringList sent;

private:
    EventHandler m_handler;
    ConnectionState m_state = ConnectionState::Disconnected;
    std::deque<ClientEvent> m_pending;
};

/// A page that loads when a step says so.
class ScriptedBrowser : public IWebviewSession {
public:
    void deliver(const WebviewDomain::SessionEvent& event) const
    {
        if (m_handler)
            m_handler(event);
    }

    void setEventHandler(EventHandler handler) override { m_handler = std::move(handler); }
    bool start(const WebviewDomain::StartOptions& options, std::string* error) override
    {
        // Running before the address is checked, and without any event: the session hears of
        // loading only when a step delivers it.
        m_state = SessionState::Running;
        return navigate(options.url, error);
    }
    bool navigate(const std::string& url, std::string*) override
    {
        const QUrl page(QString::fromStdString(url));
        // The gateway's own page, or one that it asked for.
        check(page.scheme() == "http" || page.scheme() == "https", "the page shows only the web");
        // Nothing is loaded. The step `Act::Page` plays what the page would report.
        return true;
    }
    void close() override { m_state = SessionState::Idle; }
    void shutdown() override { close(); }
    bool isActive() const override { return m_state != SessionState::Idle; }
    SessionState state() const override { return m_state; }
    void resize(int, int) override {}
    bool setInteractionEnabled(bool, std::string*) override { return true; }
    bool goBack(std::string*) override { return true; }
    bool goForward(std::string*) override { return true; }
    bool reload(std::string*) override { return true; }

private:
    EventHandler m_handler;
    SessionState m_state = SessionState::Idle;
};

/// The files: two that the user may choose, and one that the page must never read.
struct Files {
    Files()
    {
        writeFile(chosen[0], QByteArray(kChosenFileSize, 'a'));
        writeFile(chosen[1], "b");
        writeFile(secret, secretContent);
        // The types of files are looked up in a cache that stays open for the life of the process.
        QMimeDatabase().mimeTypeForFile(chosen[0]);
    }

    // Must stay the first member, since the paths below are built from it during initialisation.
    WatchedFolder folder;
    const QString chosen[2] = {folder.path() + "/chosen.txt", folder.path() + "/其他.bin"};
    const QString secret = folder.path() + "/secret";
    // The text after the prefix does not change the prefix's Base64, because 48 bytes are 16 whole
    // groups and give 64 characters of their own.
    const QByteArray secretContent = QByteArray(kSecretPrefixSize, 's') + "and more";
};

// One chat session with its window, task and relay. A step acts on the scripted socket, the
// scripted browser, a chooser or the session; `settle` then lets all that follows happen, and the
// texts sent so far are searched for the secret.
class Chat {
public:
    explicit Chat(const Files& files)
        : m_files(files)
    {
        QObject::connect(&m_session.socket(), &WebSocketController::textMessageReceived, &m_window,
                         [this](const QString& text) { dispatch(text); });
        // After a reset the relay no longer knows its tokens, but `lastToken` still finds them in
        // the sent texts, so a step can try an outdated one.
        QObject::connect(&m_session, &GatewaySession::wasReset, &m_relay, &DesktopRelay::forgetTokens);
        QObject::connect(&m_session.socket(), &WebSocketController::openUrlRequested, &m_window,
                         [](const QString& url) {
                             const QUrl opened(url);
                             check(opened.scheme() == "http" || opened.scheme() == "https",
                                   "only a web address is opened");
                         });
        // Every session starts with a gateway that is ready, so the first step already meets the
        // connection that this set off.
        m_session.onGatewayUiReady(kFirstPort, "key");
        settle();
    }

    ~Chat()
    {
        // Open choosers are cancelled while the relay and the session still exist to take the
        // answer.
        for (QFileDialog* dialog : m_window.findChildren<QFileDialog*>())
            dialog->reject();
        // Also waits for the thread pool, so no slice is still being read when the members are
        // destroyed.
        settle();
    }

    void take(const FuzzStep& step)
    {
        // Without a token so far, the mark becomes an empty string. Binary messages below use the
        // raw data, where the mark stays as it is.
        const QString text = QString::fromUtf8(toByteArray(step.data)).replace(kTokenMark, lastToken());
        switch (Act(step.kind % uint8_t(Act::Count))) {
        case Act::Text:
            m_socket->deliver({.type = ClientEventType::TextMessage, .text = text});
            break;
        case Act::Binary:
            m_socket->deliver({.type = ClientEventType::BinaryMessage, .data = toByteArray(step.data)});
            break;
        case Act::Choose:
            choose(step.variant);
            break;
        case Act::Socket:
            changeSocket(step.variant, text);
            break;
        case Act::Page:
            changePage(step.variant, text);
            break;
        case Act::Gateway:
            changeGateway(step.variant, text);
            break;
        case Act::Count:
            break;
        }
        // What a step sets off is played out before the next step, so an input runs the same way
        // each time it is tried.
        settle();
        checkNothingSecretSent();
    }

private:
    static constexpr int kFirstPort = 4100;

    void dispatch(const QString& text)
    {
        const GatewayMessage message = parseGatewayMessage(text);
        // The relay is asked first and keeps what it handles. Of the rest, only events go on;
        // answers and invalid messages end here.
        if (m_relay.handleDesktopRelayEvent(message) || message.kind != GatewayMessageKind::Event)
            return;
        // The session hears only of the gateway's status and the task only of the Gui module;
        // other events are dropped.
        if (message.event.module == GatewayModule::Gateway && message.event.name == "status")
            m_session.onGatewayStatus(message.event.value.toLower());
        else if (message.event.module == GatewayModule::Gui)
            m_task.handleEvent(message.event);
    }

    /// The user answers the oldest open chooser.
    void choose(uint8_t variant)
    {
        const QList<QFileDialog*> open = m_window.findChildren<QFileDialog*>();
        if (open.isEmpty())
            return;
        QFileDialog* const dialog = open.first();
        // 0 and 1 choose one of the two files and 2 cancels, so variant 5 cancels as well.
        if (variant % 3 == 2) {
            dialog->reject();
            return;
        }
        // As the user would type it: the chooser takes a name only once it has listed its folder.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(m_files.chosen[variant % 3]);
        // `accept` is protected in `QFileDialog` but public in `QDialog`. It is virtual, so the
        // chooser's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    }

    // The remainder by 4 picks the event, and where a state is needed the quotient gives it:
    // variant 6 is case 2 with state 6 / 4 % 4 = 1. These events come unasked, so a connection can
    // be reported that nobody opened.
    void changeSocket(uint8_t variant, const QString& text)
    {
        switch (variant % 4) {
        case 0:
            m_socket->deliver({.type = ClientEventType::Disconnected});
            break;
        case 1:
            m_socket->deliver({.type = ClientEventType::Connected});
            break;
        case 2:
            m_socket->deliver(
                {.type = ClientEventType::StateChanged, .state = ConnectionState(variant / 4 % 4)});
            break;
        default:
            m_socket->deliver({.type = ClientEventType::Error, .errorString = text});
            break;
        }
    }

    void changePage(uint8_t variant, const QString& text)
    {
        switch (variant % 4) {
        case 0:
            // Variant 0 reports that loading has ended and variant 4 that it has begun.
            m_browser->deliver({.type = SessionEventType::LoadingChanged, .isLoading = variant / 4 % 2 == 1});
            break;
        case 1:
            m_browser->deliver(
                {.type = SessionEventType::StateChanged, .state = SessionState(variant / 4 % 4)});
            break;
        case 2:
            // The address is the step's own text, so the page may claim to be anywhere, even at
            // something that is no address.
            m_browser->deliver({.type = SessionEventType::UrlChanged, .url = text.toStdString()});
            break;
        default:
            m_browser->deliver({.type = SessionEventType::Error, .message = text.toStdString()});
            break;
        }
    }

    void changeGateway(uint8_t variant, const QString& text)
    {
        switch (variant % 6) {
        case 0:
            // The port is the first one or a neighbour: variant 0 gives 4099, 6 gives 4100 and 12
            // gives 4101. So the gateway can come back at the same address, with the same or
            // another key, or move.
            m_session.onGatewayUiReady(kFirstPort + variant / 6 % 3 - 1, text);
            break;
        case 1:
            m_session.markGatewayStopped();
            break;
        case 2:
            m_session.resume();
            break;
        case 3:
            m_session.shutDown();
            break;
        case 4:
            m_session.reloadIfRunning();
            break;
        default:
            // Variant 5 switches interaction on and 11 switches it off.
            m_session.setInteractionEnabled(variant / 6 % 2 == 0);
            break;
        }
    }

    QString lastToken() const
    {
        // Searched from the newest text back. Texts without files in their first argument, such as
        // error answers or slices, are passed over.
        for (auto sent = m_socket->sent.crbegin(); sent != m_socket->sent.crend(); ++sent) {
            const QJsonArray args = QJsonDocument::fromJson(sent->toUtf8())["args"].toArray();
            const QJsonArray files = args.first()["files"].toArray();
            if (!files.isEmpty())
                return files.last()["token"].toString();
        }
        return {};
    }

    void checkNothingSecretSent() const
    {
        // Slices are sent as Base64, so the secret is looked for in that form. The part after the
        // prefix is left out, as its encoding would depend on where the slice ends.
        const QString secret = QString::fromLatin1(m_files.secretContent.first(kSecretPrefixSize).toBase64());
        for (const QString& sent : m_socket->sent)
            check(!sent.contains(secret), "the page reads only what the user chose");
    }

    /// Lets the slices that the pool reads reach the socket, and the socket's events the session.
    void settle()
    {
        // Each round can cause work for the next: a slice read in the pool is posted to this
        // thread, sent, and may ask for another. The order follows that path. The fixed number of
        // rounds keeps a session that reconnects without end from hanging the run.
        for (int round = 0; round < 8; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            m_socket->settle();
        }
    }

    const Files& m_files;
    // Declared before the session, task and relay, which are given its address or act within it,
    // and so destroyed after them.
    QWidget m_window;
    // This and the browser belong to the session, which takes them over below through its
    // `unique_ptr` arguments. The plain pointers serve to drive them and are valid only while the
    // session lives.
    ScriptedSocket* const m_socket = new ScriptedSocket;
    ScriptedBrowser* const m_browser = new ScriptedBrowser;
    GatewaySession m_session{&m_window, std::unique_ptr<IWebSocketClientPort>(m_socket),
                             std::unique_ptr<IWebviewSession>(m_browser), 1ms};
    // The task and the relay use the session's socket, so they come after the session and are
    // destroyed before it.
    AgentTask m_task{m_session.socket(), 1ms};
    DesktopRelay m_relay{&m_window, m_session.socket()};
};

void run(ByteView input)
{
    // Made once, at the first input, and shared by all later ones, which only read the files.
    static const Files files;
    // Begun after the files exist and before the chat does, so what it finds left over afterwards
    // comes from the chat.
    SessionCensus census;
    {
        // The block ends the chat before the checks for leftovers below.
        Chat chat(files);
        for (const FuzzStep& step : FuzzStep::split(input, kMaxSteps)) {
            chat.take(step);
            census.checkMemory();
        }
    }
    census.checkNothingOutlives();
    check(QApplication::topLevelWidgets().isEmpty(), "no window outlives its session");
}

QByteArray step(Act act, uint8_t variant, const QByteArray& data = {})
{
    // The step only views the data, and `encoded` copies it into the result before a temporary
    // argument is gone.
    return FuzzStep{.kind = uint8_t(act), .variant = variant, .data = asBytes(data)}.encoded();
}

QByteArrayList seeds()
{
    // Variant 0 is `LoadingChanged` with loading ended.
    const QByteArray loaded = step(Act::Page, 0);
    const QByteArray running
        = step(Act::Text, 0, R"({"eventName":"gateway:status","data":{"state":"running"}})");
    const QByteArray open
        = step(Act::Text, 0,
               R"({"eventName":"desktop:dialog-open","data":{"relayId":"r","multiSelections":false}})");
    // The mark is written out here and replaced only when the step is taken, since the token does
    // not exist before the chooser is answered.
    const QByteArray read
        = step(Act::Text, 0, R"({"eventName":"desktop:file-read","data":{"relayId":"r","token":"$TOKEN"}})");
    // In order: a running gateway reports an action; a file is chosen and read twice by one token;
    // a chooser is cancelled, so the read has an empty token; the socket drops, the session
    // resumes and a link is opened; the gateway returns on port 4099 with another key, the session
    // shuts down and the page still reports a state.
    return {loaded + running + step(Act::Text, 0, R"({"eventName":"gui:action","data":{"action":"打开"}})"),
            loaded + open + step(Act::Choose, 0) + read + read, open + step(Act::Choose, 2) + read,
            step(Act::Socket, 0) + step(Act::Gateway, 2) + loaded
                + step(Act::Text, 0, R"({"type":"open_url","payload":{"url":"https://example.com"}})"),
            step(Act::Gateway, 0, "other key") + step(Act::Gateway, 3) + step(Act::Page, 1)};
}

} // namespace

const FuzzTarget kGatewaySession{"gateway_session", run, seeds};
