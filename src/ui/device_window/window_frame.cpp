/*
 * Moves and resizes a window by hand from pointer positions and draws its one-pixel border. A drag
 * lives in `m_drag`: `beginDrag` or `beginMove` fills it through `start`, `continueDrag` computes
 * each step from the values saved there, and `endDrag` empties it. Without a drag, `continueDrag`
 * and `endDrag` do nothing. The player's native rendering is suspended while a drag lasts. Apart
 * from that, an event filter on the window lays the border lines again on each resize or show.
 */
#include "ui/device_window/window_frame.h"

#include "media/video_render_player_widget.h"
#include "ui/common/separator_line.h"
#include "ui/device_window/os_form_ui.h"
#include "ui/device_window/window_geometry.h"

#include <QEvent>

namespace {

constexpr int kResizeBorder = 8;

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    // Corners come first, as the single-edge test below would take a corner for a plain side.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        return Qt::SizeBDiagCursor;
    if (edges.testAnyFlags(Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return edges ? Qt::SizeVerCursor : Qt::ArrowCursor;
}

} // namespace

WindowFrame::WindowFrame(OsFormUi& ui, const WindowGeometry& geometry)
    : m_ui(ui)
    , m_window(ui.window)
    , m_geometry(geometry)
{
    for (QWidget*& line : m_borderLines)
        line = createSeparatorLine(m_window);
    m_window->installEventFilter(this);
}

Qt::Edges WindowFrame::edgesAt(const QWidget& window, QPoint point)
{
    // Left wins over right and top over bottom, so opposite edges are never set together. In a
    // window 400 wide, x from 0 to 8 is left and x from 392 is right.
    Qt::Edges edges;
    if (point.x() <= kResizeBorder)
        edges |= Qt::LeftEdge;
    else if (point.x() >= window.width() - kResizeBorder)
        edges |= Qt::RightEdge;
    if (point.y() <= kResizeBorder)
        edges |= Qt::TopEdge;
    else if (point.y() >= window.height() - kResizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

bool WindowFrame::isOnResizeBorder(QPoint point) const
{
    return !m_geometry.isFullScreen() && edgesAt(*m_window, point);
}

bool WindowFrame::beginDrag(QPoint point, QPoint globalPoint)
{
    if (m_geometry.isFullScreen())
        return false;
    const Qt::Edges edges = edgesAt(*m_window, point);
    if (!edges && point.y() > m_ui.menuBar->height())
        return false;
    start(edges, globalPoint);
    return true;
}

void WindowFrame::beginMove(QPoint globalPoint)
{
    if (!m_geometry.isFullScreen())
        start({}, globalPoint);
}

void WindowFrame::continueDrag(QPoint globalPoint)
{
    if (!m_drag)
        return;
    // Measured from the press, not from the last step, so that a size held back by the limits
    // leaves no error behind when the pointer returns.
    const QPoint delta = globalPoint - m_drag->pressPoint;
    if (isResizing()) {
        const QSize area = WindowGeometry::availableAreaAt(globalPoint).size() - m_geometry.frameMargins();
        m_window->setGeometry(
            m_geometry.sizeModel().resized(m_drag->startGeometry, m_drag->edges, delta, area));
    } else {
        m_window->move(m_drag->startGeometry.topLeft() + delta);
    }
    m_ui.player->setNativeRenderSuspended(true);
}

void WindowFrame::endDrag()
{
    // The drag is cleared before the signal, so slots of `dragFinished` find `isDragging()` false,
    // and a release without a drag emits nothing.
    if (!std::exchange(m_drag, std::nullopt))
        return;
    m_ui.player->setNativeRenderSuspended(false);
    m_window->setCursor(Qt::ArrowCursor);
    emit dragFinished();
}

void WindowFrame::updateCursor(QPoint point)
{
    if (!m_drag)
        m_window->setCursor(isOnResizeBorder(point) ? cursorFor(edgesAt(*m_window, point)) : Qt::ArrowCursor);
}

bool WindowFrame::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        layOutBorder();
    return false;
}

void WindowFrame::start(Qt::Edges edges, QPoint globalPoint)
{
    m_drag = {edges, globalPoint, m_window->geometry()};
    m_ui.player->setNativeRenderSuspended(true);
    emit dragStarted();
}

void WindowFrame::layOutBorder()
{
    const int width = m_window->width();
    const int height = m_window->height();
    // One place for each entry of `m_borderLines`: top, bottom, left, right.
    const std::array places{QRect(0, 0, width, 1), QRect(0, height - 1, width, 1), QRect(0, 0, 1, height),
                            QRect(width - 1, 0, 1, height)};
    for (size_t i = 0; i < places.size(); ++i) {
        m_borderLines[i]->setGeometry(places[i]);
        m_borderLines[i]->setVisible(!m_geometry.isFullScreen());
        // Siblings stacked above a line would hide it.
        m_borderLines[i]->raise();
    }
}
