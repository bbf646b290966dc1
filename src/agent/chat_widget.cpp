/*
 * Assembles the agent's chat window and passes signals and calls between its parts. Messages from
 * the session's socket go first to the desktop relay and then, by module, to the session, the
 * credit label or the task. Title bar actions change the docking state or are passed on as this
 * window's signals. The page is fitted to the window through a short timer, or at once on a
 * resize. Whether the user is logged out is read from the notice bar, so the order in which
 * notices are set matters.
 */
#include "agent/chat_widget.h"

#include "agent/agent_task.h"
#include "agent/chat_frame.h"
#include "agent/chat_notice_bar.h"
#include "agent/chat_title_bar.h"
#include "agent/desktop_relay.h"
#include "agent/gateway_codec.h"
#include "agent/gateway_session.h"
#include "agent/web_socket_client.h"
#include "agent/webview_session_adapter.h"
#include "core/log_text.h"
#include "platform/web_view/browser.h"
#include "platform/web_view/web_view.h"

#include <QCloseEvent>
#include <QDialog>
#include <QVBoxLayout>
#include <QWindow>

using NoticeState = ChatNoticeBar::NoticeState;

namespace {

constexpr std::chrono::milliseconds kGeometrySyncDelay{16};
// Stands in the credit label while the user is logged out, and after the gateway was marked as
// stopped.
constexpr char kNoCredit[] = "--";

} // namespace

// Members are built in the order of their declaration: the session must exist before the task and
// the relay, as both take its socket. Destruction runs the other way, so the socket outlives them
// both.
TarnVaneChatWidget::TarnVaneChatWidget(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_titleBar(new TarnVaneChatTitleBar(this))
    , m_notice(new ChatNoticeBar(this))
    , m_chatBody(new QWidget(this))
    , m_gatewayPlaceholder(new QLabel(ChatNoticeBar::gatewayOffText(), m_chatBody))
    , m_frame(std::make_unique<ChatFrame>(this, m_titleBar))
    , m_session(std::make_unique<GatewaySession>(m_chatBody, std::make_unique<WebSocketClient>(),
                                                 std::make_unique<WebviewSessionAdapter>()))
    , m_task(std::make_unique<AgentTask>(m_session->socket()))
    , m_relay(std::make_unique<DesktopRelay>(this, m_session->socket()))
{
    setObjectName("tarnVaneChatWidget");
    setWindowTitle("TarnVane");
    setAttribute(Qt::WA_StyledBackground);
    // Without this, closing the chat as the last visible window could end the whole program.
    setAttribute(Qt::WA_QuitOnClose, false);
    buildLayout();

    // Each start() begins the wait again, so a burst of moves leads to one sync, 16 ms after the
    // last of them.
    m_geometrySyncTimer.setSingleShot(true);
    m_geometrySyncTimer.setInterval(kGeometrySyncDelay);
    connect(&m_geometrySyncTimer, &QTimer::timeout, m_session.get(), &GatewaySession::syncWebviewGeometry);
    connectTitleBar();
    connectSession();
    connectTask();
}

TarnVaneChatWidget::~TarnVaneChatWidget()
{
    m_relay.reset(); // first, so that an open file chooser closes without a reply
    // With the relay gone, its connection to `finished` is gone too, so rejecting a file chooser
    // here no longer reaches reportChoice().
    for (QDialog* dialog : findChildren<QDialog*>())
        dialog->reject();
}

void TarnVaneChatWidget::onGatewayUiReady(int mappedPort, const QString& apiKey)
{
    // Only a stick with an agent needs what the page draws with. A chat window that was opened before
    // its page came is made anew once, here.
    platform::prepareWebViewHost(m_chatBody);
    m_session->onGatewayUiReady(mappedPort, apiKey);
}

// Resets the credit but leaves the notice as it is; that changes with the next status message or
// login change.
void TarnVaneChatWidget::markGatewayStopped()
{
    m_session->markGatewayStopped();
    m_titleBar->setCreditText(kNoCredit);
}

// The notice doubles as the login flag, see isLoggedOut(). Logging in clears it only if it said
// NotLoggedIn: a GatewayOff notice survives a repeated call with true.
void TarnVaneChatWidget::setUserLoggedIn(bool loggedIn)
{
    m_session->setInteractionEnabled(loggedIn);
    if (loggedIn) {
        if (isLoggedOut())
            m_notice->setNoticeState(NoticeState::None);
        m_session->reloadIfRunning();
    } else {
        m_notice->setNoticeState(NoticeState::NotLoggedIn);
        m_titleBar->setCreditText(kNoCredit);
    }
    scheduleGeometrySync();
}

void TarnVaneChatWidget::resumeGatewaySession()
{
    m_session->resume();
}

void TarnVaneChatWidget::reloadIfRunning()
{
    m_session->reloadIfRunning();
}

// close() runs closeEvent(), which asks the session to shut down a second time. The window closes
// here only because an already finished shutdown reports true again. When the first call gives
// false, the closeReady handler closes the window later.
bool TarnVaneChatWidget::requestSafeClose()
{
    if (!shutdownGatewaySession())
        return false;
    close();
    return true;
}

void TarnVaneChatWidget::cancelTask()
{
    m_task->cancel();
}

void TarnVaneChatWidget::pauseTask()
{
    m_task->pause();
}

void TarnVaneChatWidget::resumeTask()
{
    m_task->resume();
}

void TarnVaneChatWidget::setManualTakeover(bool on)
{
    m_task->setManualTakeover(on);
}

// The title bar holds the one record of the mode; this class keeps no copy that could disagree
// with it.
bool TarnVaneChatWidget::followsHost() const
{
    return !m_titleBar->isDragEnabled();
}

void TarnVaneChatWidget::dockToHost()
{
    m_titleBar->setDragEnabled(false);
}

void TarnVaneChatWidget::scheduleGeometrySync()
{
    m_geometrySyncTimer.start();
}

// While the title is being dragged no sync is scheduled; sigDragFinished schedules one when the
// drag ends.
void TarnVaneChatWidget::moveEvent(QMoveEvent*)
{
    if (!m_frame->isTitleDragActive())
        scheduleGeometrySync();
}

void TarnVaneChatWidget::resizeEvent(QResizeEvent*)
{
    // The layout must run first, so that the chat body has its new size before the page is fitted
    // to it. The sync then happens at once, and a waiting one is dropped because it would only
    // repeat this.
    layout()->activate();
    m_frame->layoutEdgeHandles();
    m_geometrySyncTimer.stop();
    m_session->syncWebviewGeometry();
}

// Refuses the close while the session still needs time to stop. The closeReady signal then calls
// close() again, and that attempt is accepted once shutDown() gives true.
void TarnVaneChatWidget::closeEvent(QCloseEvent* event)
{
    event->setAccepted(shutdownGatewaySession());
}

void TarnVaneChatWidget::showEvent(QShowEvent*)
{
    // The native window may not exist before the first show, so this cannot be connected in the
    // constructor. showEvent() comes again after each hide, and the unique connection keeps the
    // slot from being added twice.
    connect(windowHandle(), &QWindow::screenChanged, this, &TarnVaneChatWidget::onWindowScreenChanged,
            Qt::UniqueConnection);
    m_frame->layoutEdgeHandles();
    scheduleGeometrySync();
}

// A docked window that is brought back from the taskbar asks for its host to be restored as well.
// Minimising it asks for nothing, since isMinimized() is then true, and neither does a state
// change while it is hidden or detached.
void TarnVaneChatWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_gatewayPlaceholder->setText(placeholderText());
    else if (event->type() == QEvent::WindowStateChange && followsHost() && isVisible() && !isMinimized())
        emit sigRestoreHostRequested();
}

void TarnVaneChatWidget::buildLayout()
{
    m_gatewayPlaceholder->setObjectName("tarnVaneGatewayPlaceholder");
    m_gatewayPlaceholder->setAlignment(Qt::AlignCenter);
    m_gatewayPlaceholder->setWordWrap(true);
    m_chatBody->setObjectName("tarnVaneChatBody");
    // The body's own size hints are ignored, so it takes whatever height the title bar and the
    // notice leave.
    m_chatBody->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    (new QVBoxLayout(m_chatBody))->addWidget(m_gatewayPlaceholder);

    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetNoConstraint); // the device window and the title bar set the limits
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(m_titleBar);
    column->addWidget(m_notice);
    column->addWidget(m_chatBody, 1);
}

void TarnVaneChatWidget::connectTitleBar()
{
    using Bar = TarnVaneChatTitleBar;
    using Chat = TarnVaneChatWidget;
    // The close button hides the window and does not touch the session. Hiding comes before
    // docking, so that a window state change made by docking finds the window invisible and
    // changeEvent() does not ask for the host.
    connect(m_titleBar, &Bar::sigCloseButtonClicked, this, [this] {
        hide();
        emit sigHideRequested();
        dockToHost();
    });
    // Drag enabled means detached, hence the inverted value for a signal that says whether the
    // window follows its host.
    connect(m_titleBar, &Bar::sigDragEnabledChanged, this, [this](bool enabled) {
        emit sigFollowHostWindowChanged(!enabled);
        scheduleGeometrySync();
    });
    connect(m_titleBar, &Bar::sigDragMoved, this, &Chat::sigDockToHostRequested);
    connect(m_titleBar, &Bar::sigDragFinished, this, &Chat::scheduleGeometrySync);
    connect(m_titleBar, &Bar::sigFollowHostDragStarted, this, &Chat::sigFollowHostDragStarted);
    connect(m_titleBar, &Bar::sigFollowHostDragMoved, this, &Chat::sigFollowHostDragMoved);
    connect(m_titleBar, &Bar::sigFollowHostDragFinished, this, &Chat::sigFollowHostDragFinished);
    connect(m_titleBar, &Bar::sigTaskStatusButtonClicked, this, &Chat::sigRestoreHostRequested);
}

void TarnVaneChatWidget::connectSession()
{
    GatewaySession* session = m_session.get();
    connect(&session->socket(), &WebSocketController::textMessageReceived, this,
            &TarnVaneChatWidget::onTextMessageReceived);
    connect(&session->socket(), &WebSocketController::windowTitleChangeRequested, this,
            &QWidget::setWindowTitle);
    connect(session, &GatewaySession::gatewayRunningChanged, m_titleBar,
            &TarnVaneChatTitleBar::setGatewayConnected);
    connect(session, &GatewaySession::pageLoadedChanged, this, &TarnVaneChatWidget::updateGatewayPlaceholder);
    connect(session, &GatewaySession::geometrySyncNeeded, this, &TarnVaneChatWidget::scheduleGeometrySync);
    // The flag is set before the text is chosen, because placeholderText() reads it. It stays set
    // for the life of the window.
    connect(session, &GatewaySession::browserUnavailable, this, [this] {
        m_browserUnavailable = true;
        m_gatewayPlaceholder->setText(placeholderText());
        updateGatewayPlaceholder();
    });
    // Tokens given out before the reset stop working: a later read request with one is answered
    // with an error. Reads already under way hold their own path and go on.
    connect(session, &GatewaySession::wasReset, m_relay.get(), &DesktopRelay::forgetTokens);
    connect(session, &GatewaySession::closeReady, this, [this] {
        close();
        emit sigSafeCloseReady();
    });
}

void TarnVaneChatWidget::connectTask()
{
    AgentTask* task = m_task.get();
    connect(task, &AgentTask::tipVisibleChanged, this,
            [this](bool visible) { emit sigChatTaskTipVisibleChanged(visible, {}); });
    connect(task, &AgentTask::descriptionChanged, this, &TarnVaneChatWidget::sigChatTaskDescriptionChanged);
    connect(task, &AgentTask::paused, this, &TarnVaneChatWidget::sigTaskPaused);
    connect(task, &AgentTask::runningChanged, m_titleBar, &TarnVaneChatTitleBar::setTaskRunning);
}

// The relay goes first and consumes malformed desktop requests too, so those are not logged again
// below. A credit event that arrives while the user is logged out shows the dashes instead of its
// amount.
void TarnVaneChatWidget::onTextMessageReceived(const QString& text)
{
    const GatewayMessage message = parseGatewayMessage(text);
    if (m_relay->handleDesktopRelayEvent(message))
        return;

    const GatewayEvent& event = message.event;
    if (message.kind == GatewayMessageKind::RequestError)
        qWarning() << "TarnVane request error:" << logText(message.requestError.message);
    else if (message.kind != GatewayMessageKind::Event)
        qWarning() << "unsupported TarnVane websocket message:" << logText(message.errorText);
    else if (event.module == GatewayModule::Gateway && event.name == "status")
        onGatewayStatus(event.value.toLower());
    else if (event.module == GatewayModule::User)
        m_titleBar->setCreditText(isLoggedOut() ? kNoCredit : event.value);
    else if (event.module == GatewayModule::Gui)
        m_task->handleEvent(event);
}

// The session must take in the state first, as the notice and the placeholder are worked out from
// it. A NotLoggedIn notice is left in place: replacing it would make isLoggedOut() report a login
// that did not happen.
void TarnVaneChatWidget::onGatewayStatus(const QString& state)
{
    m_session->onGatewayStatus(state);
    if (!isLoggedOut())
        m_notice->setNoticeState(m_session->isGatewayRunning() == true ? NoticeState::None
                                                                       : NoticeState::GatewayOff);
    updateGatewayPlaceholder();
    scheduleGeometrySync();
}

bool TarnVaneChatWidget::isLoggedOut() const
{
    return m_notice->noticeState() == NoticeState::NotLoggedIn;
}

// Both conditions are needed: with the gateway running but the page still loading, the placeholder
// remains visible.
void TarnVaneChatWidget::updateGatewayPlaceholder()
{
    m_gatewayPlaceholder->setHidden(m_session->isGatewayRunning() == true && m_session->isPageLoaded());
}

// Chosen afresh on each call, so that a language change gives the right text for the current
// cause.
QString TarnVaneChatWidget::placeholderText() const
{
    if (!m_browserUnavailable)
        return ChatNoticeBar::gatewayOffText();
    // The engine has been tried by now, so this loads nothing.
    switch (platform::browserEngineState()) {
    case platform::ModuleState::OfAnotherBuild:
        return tr("Tarnix 已更新，需重新启动后才能使用对话。");
    case platform::ModuleState::Damaged:
        return tr("Tarnix 的安装已损坏（%1），请重新安装 Tarnix 后再使用对话。")
            .arg(platform::ProgramModule::fileName(platform::kBrowserEngineModule));
    // Neither state explains the failure more closely, so both end in the general advice below.
    case platform::ModuleState::Usable:
    case platform::ModuleState::Missing:
        break;
    }
    return tr("无法加载对话所需的浏览器组件。请重新启动 Tarnix，如仍无法使用，请重新安装。");
}

void TarnVaneChatWidget::onWindowScreenChanged()
{
    m_frame->scheduleFitToScreen();
    scheduleGeometrySync();
}

// Docks before it asks the session, so the window is docked even when the answer is false and the
// close has to wait.
bool TarnVaneChatWidget::shutdownGatewaySession()
{
    dockToHost();
    return m_session->shutDown();
}
