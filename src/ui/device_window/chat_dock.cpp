#include "ui/device_window/chat_dock.h"

#include "agent/chat_widget.h"
#include "core/config_manager.h"
#include "platform/desktop/window_owner.h"
#include "ui/device_window/os_form_ui.h"
#include "ui/device_window/window_frame.h"
#include "ui/device_window/window_geometry.h"

#include <QApplication>
#include <QDebug>
#include <QPushButton>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

constexpr int kMinimumWidth = 350;
constexpr int kSnapDistance = 4;
constexpr std::chrono::milliseconds kResumeDelays[] = {0ms, 200ms, 800ms};
constexpr std::chrono::milliseconds kScreenChangeDelays[] = {0ms, 80ms, 200ms, 500ms, 900ms, 1400ms};

bool isShown(const QWidget* window)
{
    return window->isVisible() && !window->isMinimized();
}

void showOrRestore(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
}

} // namespace

ChatDock::ChatDock(OsFormUi& ui, WindowGeometry& geometry, WindowFrame& frame, ConfigManager& config)
    : m_ui(ui)
    , m_window(ui.window)
    , m_geometry(geometry)
    , m_chat(std::make_unique<TarnVaneChatWidget>())
{
    geometry.setDockedWidthSource([this] { return isAtWindow() ? m_chat->width() : 0; });
    connect(ui.tarnVaneChatButton, &QPushButton::clicked, this, &ChatDock::onChatButton);
    connectChat(frame);
    followDevice(config);
    m_window->installEventFilter(this);
}

ChatDock::~ChatDock()
{
    m_geometry.setDockedWidthSource({});
    m_chat->disconnect(this);
}

bool ChatDock::isChatDocked() const
{
    return m_open && (m_chat->isVisible() || m_geometry.isFullScreen());
}

int ChatDock::dockedChatWidth() const
{
    return isChatDocked() ? std::max(kMinimumWidth, m_chat->width()) : 0;
}

void ChatDock::dockChatWidget(int width)
{
    m_open = true;
    m_reshowPending = true;
    if (m_chat->followsHost())
        applyDockRect(width > 0 ? width : m_geometry.portraitSize().width());
    reshow();
}

void ChatDock::close()
{
    markClosed();
    m_hiddenByUser = false;
    m_chat->close();
}

bool ChatDock::closeSafely()
{
    markClosed();
    m_chat->disconnect(this);
    connect(m_chat.get(), &TarnVaneChatWidget::sigSafeCloseReady, this, &ChatDock::safelyClosed,
            Qt::SingleShotConnection);
    return m_chat->requestSafeClose();
}

void ChatDock::followScreenChange()
{
    for (const auto delay : kScreenChangeDelays)
        QTimer::singleShot(delay, this, &ChatDock::position);
}

bool ChatDock::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        position();
        break;
    case QEvent::Hide:
        if (!m_window->isVisible())
            synchronise();
        break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
        // Later, as the window has to be on the screen before one that it owns.
        QTimer::singleShot(0, this, &ChatDock::reshow);
        break;
    case QEvent::ActivationChange:
        if (m_window->isActiveWindow())
            QTimer::singleShot(0, this, &ChatDock::raiseWithWindow);
        break;
    default:
        break;
    }
    return false;
}

void ChatDock::followDevice(ConfigManager& config)
{
    connect(&config, &ConfigManager::TarnVaneUiReady, this, &ChatDock::onTarnVaneUiReady);
    connect(&config, &ConfigManager::TarnVaneUiStopped, this, [this] {
        qInfo() << "TarnVane UI stopped";
        m_ui.tarnVaneChatButton->setEnabled(false);
        m_chat->markGatewayStopped();
    });
    connect(&config, &ConfigManager::TarnVaneLogin, this, [this] {
        qInfo() << "TarnVane user login";
        m_chat->setUserLoggedIn(true);
    });
    connect(&config, &ConfigManager::TarnVaneLogout, this, [this] {
        qInfo() << "TarnVane user logout";
        m_chat->setUserLoggedIn(false);
    });
}

void ChatDock::connectChat(WindowFrame& frame)
{
    using Chat = TarnVaneChatWidget;
    Chat* const chat = m_chat.get();
    connect(chat, &Chat::sigHideRequested, this, &ChatDock::hideForUser);
    connect(chat, &Chat::sigRestoreHostRequested, this, &ChatDock::onRestoreRequested);
    connect(chat, &Chat::sigDockToHostRequested, this, &ChatDock::snapBackIfNear);
    connect(chat, &Chat::sigFollowHostWindowChanged, this, &ChatDock::synchronise);
    connect(chat, &Chat::sigFollowHostDragStarted, this, [&frame](QPoint point) { frame.beginMove(point); });
    connect(chat, &Chat::sigFollowHostDragMoved, this, [&frame](QPoint point) { frame.continueDrag(point); });
    connect(chat, &Chat::sigFollowHostDragFinished, this, [&frame] { frame.endDrag(); });
}

void ChatDock::onTarnVaneUiReady(int mappedPort, const QString& apiKey)
{
    qInfo() << "TarnVane UI ready, mapped port:" << mappedPort << ",apiKey length:" << apiKey.size();
    m_ui.tarnVaneChatButton->setEnabled(true);
    m_chat->onGatewayUiReady(mappedPort, apiKey);
    synchronise();
}

void ChatDock::onChatButton()
{
    if (!m_open || !isShown(m_chat.get())) {
        open();
    } else if (m_chat->followsHost()) {
        hideForUser();
    } else {
        m_chat->raise();
        m_chat->activateWindow();
    }
}

void ChatDock::open()
{
    m_open = true;
    m_reshowPending = false;
    m_snapArmed = false;
    if (m_chat->followsHost()) {
        synchronise();
    } else {
        showOrRestore(m_chat.get());
        m_chat->raise();
    }
    if (std::exchange(m_hiddenByUser, false))
        m_chat->reloadIfRunning();
    m_chat->resumeGatewaySession();
    m_chat->scheduleGeometrySync();
    if (m_chat->isVisible())
        m_chat->activateWindow();
}

void ChatDock::hideForUser()
{
    markClosed();
    m_hiddenByUser = true;
}

void ChatDock::markClosed()
{
    m_open = false;
    m_reshowPending = false;
    m_snapArmed = false;
    m_chat->hide();
    emit dismissed();
}

void ChatDock::onRestoreRequested()
{
    if (!m_open)
        return;
    if (!isShown(m_window)) {
        emit windowWanted();
        return;
    }
    m_window->activateWindow();
    m_window->raise();
    position();
}

void ChatDock::snapBackIfNear()
{
    if (!m_open || !isShown(m_window) || !isShown(m_chat.get()))
        return;
    const QRect window = m_window->frameGeometry();
    const QRect chat = m_chat->frameGeometry();
    const bool near = chat.top() <= window.bottom() && chat.bottom() >= window.top()
                      && std::abs(chat.left() - (window.right() + 1)) <= kSnapDistance;
    if (std::exchange(m_snapArmed, !near) && near)
        m_chat->dockToHost();
}

void ChatDock::synchronise()
{
    if (!m_open)
        return;
    const bool follows = m_chat->followsHost();
    // Beside a full-screen window there is no room, and a window manager would push the chat over it.
    if (!m_window->isVisible() || m_geometry.isFullScreen()) {
        m_reshowPending = m_reshowPending || m_chat->isVisible();
        if (follows) {
            m_snapArmed = false;
            m_chat->hide();
        }
    } else if (follows && !m_window->isMinimized()) {
        m_geometry.rememberPortraitSize();
        applyDockRect(m_chat->width());
        platform::setWindowOwner(m_chat.get(), m_window);
        showOrRestore(m_chat.get());
        m_chat->raise();
    } else if (follows && isShown(m_chat.get())) {
        m_chat->showMinimized();
    }
    if (!follows)
        platform::setWindowOwner(m_chat.get(), nullptr);
}

void ChatDock::reshow()
{
    const bool returns = m_open && isShown(m_window) && std::exchange(m_reshowPending, false);
    synchronise();
    if (!returns)
        return;
    if (!m_chat->followsHost() && m_chat->isHidden()) {
        m_chat->show();
        m_chat->raise();
    }
    for (const auto delay : kResumeDelays) {
        QTimer::singleShot(delay, this, [this] {
            if (!m_chat->isVisible())
                return;
            m_chat->resumeGatewaySession();
            m_chat->scheduleGeometrySync();
        });
    }
}

void ChatDock::applyDockRect(int width)
{
    m_chat->setMinimumSize(kMinimumWidth, 0);
    m_chat->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_chat->setGeometry({m_window->mapToGlobal(QPoint(m_window->width(), 0)),
                         QSize(std::max(kMinimumWidth, width), m_window->height())});
}

void ChatDock::position()
{
    if (isAtWindow() && !m_geometry.isFullScreen())
        applyDockRect(m_chat->width());
}

void ChatDock::raiseWithWindow()
{
    if (!isAtWindow() || QApplication::activeModalWidget())
        return;
    position();
    m_chat->raise();
}

bool ChatDock::isAtWindow() const
{
    return m_open && m_chat->followsHost() && isShown(m_chat.get());
}
