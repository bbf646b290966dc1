#include "ui/shell/tray_hover.h"

#include "ui/shell/tray_message_manager.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr auto kPollInterval = 180ms;
constexpr auto kUnvisitedHold = 10s;
constexpr int kGapAbovePointer = 12;
constexpr int kPanelOverlap = 20; // leaves no gap for the pointer to cross between icon and list
constexpr int kClickedAreaRadius = 24;

const QScreen* screenUnderPointer()
{
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

TrayHover::TrayHover(QSystemTrayIcon& icon, TrayMessageManager& list)
    : m_icon(icon)
    , m_list(list)
{
    m_pollTimer.setInterval(kPollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, &TrayHover::followPointer);
    connect(&list, &TrayMessageManager::messageStateChanged, this, [this](bool unread) {
        if (unread)
            m_pollTimer.start();
        else
            m_pollTimer.stop();
    });
    connect(&icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::MiddleClick)
            openOnRequest(Place::AtPointer);
    });
    connect(icon.contextMenu(), &QMenu::aboutToShow, &list, &QWidget::hide);
}

TrayHover::~TrayHover()
{
    m_list.hide();
}

bool TrayHover::knowsIconPlace() const
{
    return !m_icon.geometry().isEmpty();
}

QPoint TrayHover::listPosition(QPoint cursor, QSize size, const QRect& available)
{
    const int x = qMin(cursor.x() - size.width() / 2, available.right() + 1 - size.width());
    const int y = qMin(cursor.y() - size.height() - kGapAbovePointer, available.bottom() + 1 - size.height());
    return {qMax(available.left(), x), qMax(available.top(), y) + kPanelOverlap};
}

QPoint TrayHover::panelCorner(QSize size, const QRect& screen, const QRect& available)
{
    const int top = available.top() - screen.top();
    const int bottom = screen.bottom() - available.bottom();
    const int left = available.left() - screen.left();
    const int right = screen.right() - available.right();
    const bool onLeft = left > std::max({top, bottom, right});
    const bool onTop = top > std::max({bottom, left, right});
    return {onLeft ? available.left() : available.right() + 1 - size.width(),
            onTop ? available.top() : available.bottom() + 1 - size.height()};
}

void TrayHover::openOnRequest(Place place)
{
    const QScreen* screen = screenUnderPointer();
    const QPoint position = place == Place::AtPointer
                                ? listPosition(QCursor::pos(), m_list.size(), screen->availableGeometry())
                                : panelCorner(m_list.size(), screen->geometry(), screen->availableGeometry());
    if (!showMessageList(position))
        return;
    m_requested = true;
    m_visited = false;
    m_unvisitedHold.setRemainingTime(kUnvisitedHold);
    const QPoint reach(kClickedAreaRadius, kClickedAreaRadius);
    m_clickedArea
        = place == Place::AtPointer ? QRect(QCursor::pos() - reach, QCursor::pos() + reach) : QRect();
}

void TrayHover::followPointer()
{
    const QPoint cursor = QCursor::pos();
    const bool onIcon = m_icon.geometry().contains(cursor);
    // Qt may be late with the one and, for a frameless window, wrong about the other.
    const bool onList = m_list.underMouse() || m_list.geometry().contains(cursor);
    if (!m_list.isVisible()) {
        m_requested = false;
        if (onIcon)
            showMessageList(listPosition(cursor, m_list.size(), screenUnderPointer()->availableGeometry()));
        return;
    }
    m_visited = m_visited || onList;
    const bool held = m_requested && !m_visited && m_clickedArea.isEmpty() && !m_unvisitedHold.hasExpired();
    if (!onIcon && !onList && !m_clickedArea.contains(cursor) && !held)
        m_list.hide();
}

bool TrayHover::showMessageList(QPoint position)
{
    if (!m_list.messageState() || m_icon.contextMenu()->isVisible())
        return false;
    m_list.move(position);
    m_list.show();
    m_list.raise();
    return true;
}
