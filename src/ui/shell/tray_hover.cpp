#include "ui/shell/tray_hover.h"

#include "ui/shell/tray_message_manager.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

using namespace std::chrono_literals;

namespace {

constexpr auto kPollInterval = 180ms;
constexpr int kGapAbovePointer = 12;
constexpr int kPanelOverlap = 20; // leaves no gap for the pointer to cross between icon and list
constexpr int kClickedAreaRadius = 24;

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
            openAtClick();
    });
    connect(icon.contextMenu(), &QMenu::aboutToShow, &list, &QWidget::hide);
}

TrayHover::~TrayHover()
{
    m_list.hide();
}

QPoint TrayHover::listPosition(QPoint cursor, QSize size, const QRect& available)
{
    const int x = qMin(cursor.x() - size.width() / 2, available.right() + 1 - size.width());
    const int y = qMin(cursor.y() - size.height() - kGapAbovePointer, available.bottom() + 1 - size.height());
    return {qMax(available.left(), x), qMax(available.top(), y) + kPanelOverlap};
}

void TrayHover::followPointer()
{
    const QPoint cursor = QCursor::pos();
    const bool onIcon = m_icon.geometry().contains(cursor);
    // Qt may be late with the one and, for a frameless window, wrong about the other.
    const bool onList = m_list.underMouse() || m_list.geometry().contains(cursor);
    if (!m_list.isVisible()) {
        m_clickedArea = {};
        if (onIcon)
            showMessageList();
    } else if (!onIcon && !m_clickedArea.contains(cursor) && !onList) {
        m_list.hide();
    }
}

void TrayHover::openAtClick()
{
    const QPoint reach(kClickedAreaRadius, kClickedAreaRadius);
    m_clickedArea = QRect(QCursor::pos() - reach, QCursor::pos() + reach);
    showMessageList();
}

void TrayHover::showMessageList()
{
    if (!m_list.messageState() || m_icon.contextMenu()->isVisible())
        return;
    const QPoint cursor = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_list.move(listPosition(cursor, m_list.size(), screen->availableGeometry()));
    m_list.show();
    m_list.raise();
}
