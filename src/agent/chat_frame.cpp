#include "agent/chat_frame.h"

#include "agent/chat_title_bar.h"
#include "ui/common/separator_line.h"

#include <QLayout>
#include <QMouseEvent>
#include <QScreen>

namespace {

constexpr int kHandleWidth = 8;
constexpr std::chrono::milliseconds kScreenFitDelay{80};

QRect handleRect(Qt::Edge edge, QSize size)
{
    switch (edge) {
    case Qt::LeftEdge:
        return {1, 0, kHandleWidth, size.height()};
    case Qt::RightEdge:
        return {std::max(0, size.width() - kHandleWidth - 1), 0, kHandleWidth, size.height()};
    case Qt::TopEdge:
        return {0, 0, size.width(), kHandleWidth};
    default:
        return {1, std::max(0, size.height() - kHandleWidth - 1), std::max(size.width() - 2, 1),
                kHandleWidth};
    }
}

QRect borderRect(Qt::Edge edge, QSize size)
{
    if (edge == Qt::LeftEdge || edge == Qt::RightEdge)
        return {edge == Qt::LeftEdge ? 0 : size.width() - 1, 0, 1, size.height()};
    return {0, edge == Qt::TopEdge ? 0 : size.height() - 1, size.width(), 1};
}

void place(QWidget* widget, const QRect& geometry, bool visible)
{
    widget->setGeometry(geometry);
    widget->setVisible(visible);
    widget->raise();
}

} // namespace

ChatFrame::ChatFrame(QWidget* window, TarnVaneChatTitleBar* titleBar)
    : m_window(window)
    , m_titleBar(titleBar)
    , m_titleSeparator(createSeparatorLine(window, LineSurface::Shared))
{
    for (Side& side : m_sides) {
        side.handle = createEdgeHandle(side.edge);
        side.border = createSeparatorLine(window, LineSurface::Shared);
    }
    layoutEdgeHandles();

    m_screenFitTimer.setSingleShot(true);
    m_screenFitTimer.setInterval(kScreenFitDelay);
    connect(&m_screenFitTimer, &QTimer::timeout, this, &ChatFrame::fitToScreen);
    connect(titleBar, &TarnVaneChatTitleBar::sigDragEnabledChanged, this, &ChatFrame::onModeChanged);
    connect(titleBar, &TarnVaneChatTitleBar::sigDragStarted, this, [this] { setTitleDragActive(true); });
    connect(titleBar, &TarnVaneChatTitleBar::sigDragFinished, this, [this] { setTitleDragActive(false); });
}

void ChatFrame::layoutEdgeHandles()
{
    const QSize size = m_window->size();
    for (const Side& side : m_sides) {
        place(side.handle, handleRect(side.edge, size), isResizable(side.edge));
        place(side.border, borderRect(side.edge, size), side.edge != Qt::LeftEdge || isDetached());
    }
    place(m_titleSeparator, {0, m_titleBar->geometry().bottom(), size.width(), 1}, true);
}

void ChatFrame::scheduleFitToScreen()
{
    if (!isDetached())
        return;
    m_screenFitPending = true;
    if (!m_titleDragActive)
        m_screenFitTimer.start();
}

bool ChatFrame::eventFilter(QObject* watched, QEvent* event)
{
    const auto side = std::ranges::find(m_sides, watched, &Side::handle);
    const auto* mouseEvent = dynamic_cast<QMouseEvent*>(event);
    if (side == m_sides.end() || !mouseEvent || !handleEdgeHandleEvent(side->edge, *mouseEvent))
        return false;
    event->accept();
    return true;
}

QWidget* ChatFrame::createEdgeHandle(Qt::Edge edge)
{
    auto* handle = new QWidget(m_window);
    handle->setObjectName("chatEdgeHandle");
    handle->setCursor(edge == Qt::LeftEdge || edge == Qt::RightEdge ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    handle->installEventFilter(this);
    return handle;
}

bool ChatFrame::isDetached() const
{
    return m_titleBar->isDragEnabled();
}

bool ChatFrame::isResizable(Qt::Edge edge) const
{
    return edge == Qt::RightEdge || isDetached();
}

bool ChatFrame::handleEdgeHandleEvent(Qt::Edge edge, const QMouseEvent& event)
{
    const QPoint globalPos = event.globalPosition().toPoint();
    if (event.type() == QEvent::MouseButtonDblClick)
        return true;
    if (event.type() == QEvent::MouseButtonPress) {
        if (event.button() != Qt::LeftButton || !isResizable(edge))
            return false;
        m_edgeDrag = {edge, globalPos, m_window->geometry()};
        return true;
    }
    if (!m_edgeDrag)
        return false;
    applyEdgeResize(globalPos);
    if (!event.buttons().testFlag(Qt::LeftButton))
        m_edgeDrag.reset();
    return true;
}

void ChatFrame::applyEdgeResize(QPoint globalPos)
{
    const auto& [edge, pressPos, start] = *m_edgeDrag;
    const QPoint delta = globalPos - pressPos;
    const auto sizeGrownBy = [this, startSize = start.size()](int width, int height) {
        return (startSize + QSize(width, height))
            .boundedTo(m_window->maximumSize())
            .expandedTo(m_window->minimumSize())
            .expandedTo({1, 1});
    };

    QRect geometry = m_window->geometry();
    switch (edge) {
    case Qt::LeftEdge:
        geometry.setWidth(sizeGrownBy(-delta.x(), 0).width());
        geometry.moveRight(start.right());
        break;
    case Qt::RightEdge:
        geometry.setWidth(sizeGrownBy(delta.x(), 0).width());
        break;
    case Qt::TopEdge:
        geometry.setHeight(sizeGrownBy(0, -delta.y()).height());
        geometry.moveBottom(start.bottom());
        break;
    case Qt::BottomEdge:
        geometry.setHeight(sizeGrownBy(0, delta.y()).height());
        break;
    }
    m_window->setGeometry(geometry);
    if (isDetached())
        m_detachedSize = geometry.size();
}

void ChatFrame::onModeChanged(bool detached)
{
    // Detached, the bottom handle lies below the page instead of over it.
    m_window->layout()->setContentsMargins(1, 1, 1, detached ? kHandleWidth + 1 : 1);
    m_window->layout()->activate();
    m_edgeDrag.reset();
    m_detachedSize = detached ? m_window->size() : QSize();
    m_titleDragActive = false;
    m_screenFitPending = false;
    m_screenFitTimer.stop();
    layoutEdgeHandles();
    scheduleFitToScreen();
}

void ChatFrame::setTitleDragActive(bool active)
{
    m_titleDragActive = active;
    if (active) {
        m_screenFitPending = false;
        m_screenFitTimer.stop();
    } else if (m_screenFitPending) {
        scheduleFitToScreen();
    }
}

void ChatFrame::fitToScreen()
{
    m_screenFitPending = false;
    const QScreen* screen = m_window->screen();
    if (!m_window->isVisible() || !screen || !screen->availableGeometry().isValid())
        return;
    const QRect area = screen->availableGeometry();

    QSize size = m_window->size();
    const QSize target = m_detachedSize.expandedTo(m_window->minimumSize()).boundedTo(area.size());
    if (size.expandedTo(target) != size || size.boundedTo(area.size()) != size)
        size = target;
    const QPoint position(std::clamp(m_window->x(), area.left(), area.right() + 1 - size.width()),
                          std::clamp(m_window->y(), area.top(), area.bottom() + 1 - size.height()));
    m_window->setGeometry({position, size});
}
