#include "ui/device_window/window_geometry.h"

#include "media/video_render_player_widget.h"
#include "platform/desktop/placed_frame.h"
#include "ui/device_window/os_form_ui.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr auto kReturnCheckInterval = 100ms;
constexpr int kReturnChecks = 30; // then the window manager is taken to have put it where it stays

} // namespace

WindowGeometry::WindowGeometry(OsFormUi& ui)
    : m_ui(ui)
    , m_window(ui.window)
{
    applyLimits();
    fitToHeight(sizeModel().naturalHeight());
    m_portraitSize = m_window->size();
    m_window->installEventFilter(this);
    m_returnCheck.setInterval(kReturnCheckInterval);
    connect(&m_returnCheck, &QTimer::timeout, this, &WindowGeometry::checkPlace);
}

SizeModel WindowGeometry::sizeModel() const
{
    return {.menuBarHeight = m_ui.menuBar->sizeHint().height(),
            .sidebarWidth = m_ui.sidebar->isHidden() ? 0 : m_ui.sidebar->sizeHint().width(),
            .aspectRatio = m_ui.player->aspectRatio(),
            .landscape = m_landscape,
            .pageRoom = m_pageRoom};
}

QRect WindowGeometry::availableAreaAt(QPoint point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void WindowGeometry::setPageRoom(QSize room)
{
    m_wantedPageRoom = room;
    m_pageRoom = room.boundedTo(availableSize() - QSize(0, sizeModel().menuBarHeight));
    if (!isFullScreen())
        applyLimits();
}

void WindowGeometry::fitToHeight(int height)
{
    if (isFullScreen() || m_adjusting)
        return;
    const SizeModel model = sizeModel();
    const QSize wanted = model.forHeight(std::max(height, model.minimumSize().height()));
    resizeTo(model.withinLimits(model.shrunkTo(wanted, availableSize())));
}

void WindowGeometry::openOn(QPoint point)
{
    // At the screen's corner, whose room the size is fitted to, with room to its right for the agent's chat.
    m_window->move(availableAreaAt(point).topLeft());
    fitToHeight(sizeModel().naturalHeight());
    rememberPortraitSize();
}

void WindowGeometry::fitToPreferredHeight()
{
    if (!isMaximized())
        fitToHeight(m_landscape ? sizeModel().naturalHeight() : m_portraitSize.height());
}

void WindowGeometry::rememberPortraitSize()
{
    if (m_landscape || isMaximized() || isFullScreen() || m_window->isMinimized())
        return;
    const bool heldOpenByPage = !m_pageRoom.isEmpty() && m_window->height() == m_window->minimumHeight();
    if (!heldOpenByPage && m_window->height() >= m_window->width())
        m_portraitSize = m_window->size();
}

void WindowGeometry::toggleMaximized()
{
    if (const auto before = std::exchange(m_beforeMaximizing, std::nullopt)) {
        const QSize size = before->geometry.size();
        putAt({before->geometry.topLeft(), before->landscape == m_landscape ? size : size.transposed()});
    } else {
        m_beforeMaximizing = {m_window->geometry(), m_landscape};
        fitToCursorScreen();
    }
    emit maximizedChanged(isMaximized());
    m_ui.requestFreshFrame();
}

void WindowGeometry::setRotateAngle(int angle)
{
    qInfo() << "set screen rotate angle : " << angle;
    const bool landscape = angle == 90 || angle == 270;
    {
        const QScopedValueRollback adjusting(m_adjusting, true);
        m_ui.player->setWidgetRotateAngle(angle, isFullScreen());
    }
    if (isFullScreen())
        m_beforeFullScreen->landscape = landscape;
    else if (landscape != m_landscape)
        applyOrientation(landscape);
    else if (landscape)
        fitToCursorScreen();
}

void WindowGeometry::enterFullScreen()
{
    // A window that is not back yet from the last full screen returns to where it was before that.
    if (!m_return)
        m_place.reset();
    m_returnCheck.stop();
    m_return.reset();
    m_keepPlace = false;
    m_beforeFullScreen = {m_window->geometry(), m_landscape};
    // Window managers keep to the maximum size even in full screen.
    m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A window that the window manager is still mapping, as one mapped anew, would miss the request and be
    // put on the screen as a normal window; it asks once it is there. Till the window manager is done with
    // it, the server does not show where it will be, which is where it asked to be.
    QWindow* native = m_window->windowHandle();
    m_fullScreenWhenExposed = native && m_window->isVisible() && !native->isExposed();
    if (m_fullScreenWhenExposed) {
        if (!m_place)
            m_place = m_window->geometry().topLeft();
        native->installEventFilter(this);
    } else {
        showFullScreen();
    }
}

void WindowGeometry::showFullScreen()
{
    if (!m_place) {
        const std::optional<platform::PlacedFrame> placed = platform::placedFrame(*m_window);
        m_place = placed ? std::optional(placed->window.topLeft()) : std::nullopt;
    }
    m_window->showFullScreen();
}

void WindowGeometry::leaveFullScreen()
{
    m_fullScreenWhenExposed = false;
    const Placement before = *m_beforeFullScreen;
    m_window->showNormal();
    m_window->setGeometry(before.geometry);
    applyLimits();
    m_beforeFullScreen.reset();
    if (before.landscape != m_landscape) {
        m_place.reset();
        applyOrientation(before.landscape); // which places it anew
        return;
    }
    if (!isMaximized())
        fitToHeight(before.geometry.height());
    m_keepPlace = true;
    if (m_place) {
        m_return = Return{.size = m_window->size()};
        m_returnCheck.start();
    }
}

void WindowGeometry::checkPlace()
{
    const auto stop = [this] {
        m_returnCheck.stop();
        m_return.reset();
    };
    if (!m_return || isFullScreen() || !m_window->isVisible() || m_window->isMinimized()) {
        stop();
        return;
    }
    if (++m_return->checks > kReturnChecks) {
        qInfo() << "the device window is taken to be where the window manager put it";
        stop();
        return;
    }
    // While a button is held it waits: the press may begin a drag by the window's own frame, which ends the
    // watch (`onUserDrag`), or be a click, after which the window is still put back.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    const std::optional<platform::PlacedFrame> placed = platform::placedFrame(*m_window);
    // Qt may hear late of a size that the window had on the way, as that of full screen.
    if (!placed || placed->window.size() != m_return->size)
        return; // not yet at its size, as back from full screen
    const QPoint seen = placed->window.topLeft();
    if (seen == m_place) {
        stop();
        return;
    }
    if (std::exchange(m_return->lastSeen, seen) != seen || m_return->checks == 1)
        return; // still on its way
    QRect area(*m_place, m_return->size);
    stop();
    // It is fitted to the screen where it is to be before it is mapped there: resized while the window
    // manager maps it, it can leave Qt with the frame's margin for its place.
    if (!m_keepPlace) {
        if (const std::optional<QSize> size
            = learnFrame({placed->frame.translated(area.topLeft() - seen), area}))
            area.setSize(*size);
    }
    qInfo() << "the window manager put the device window at" << seen << "not at" << area.topLeft()
            << "so it is mapped anew there as" << area.size();
    mapAnewAt(area);
}

void WindowGeometry::onUserDrag()
{
    m_keepPlace = false;
    m_returnCheck.stop();
    m_return.reset();
}

void WindowGeometry::mapAnewAt(QRect area)
{
    // A window that is mapped for the first time is put where it asks to be.
    const QScopedValueRollback adjusting(m_adjusting, true);
    m_window->hide();
    m_window->windowHandle()->destroy();
    m_window->setGeometry(area);
    m_window->show();
    m_ui.requestFreshFrame();
}

bool WindowGeometry::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched != m_window) {
        if (type == QEvent::Expose && m_fullScreenWhenExposed && m_window->windowHandle()->isExposed()) {
            m_fullScreenWhenExposed = false;
            showFullScreen();
        }
        return false;
    }
    const bool dragged = type == QEvent::Move && QGuiApplication::mouseButtons() != Qt::NoButton;
    if (type == QEvent::Resize && !isFullScreen() && !m_adjusting) {
        onResized(static_cast<QResizeEvent*>(event)->oldSize());
    } else if (type == QEvent::Show) {
        m_placementChecked = false;
        if (!m_adjusting) { // shown again, it is the window manager's to place anew
            m_returnCheck.stop();
            m_return.reset();
            m_keepPlace = false;
        }
    } else if (dragged) {
        m_keepPlace = false; // the user puts it
    } else if ((type == QEvent::Paint && !m_placementChecked) || type == QEvent::Move) {
        // The window manager frames and places the window around its first picture, and may tell it so.
        m_placementChecked = true;
        QTimer::singleShot(0, this, &WindowGeometry::keepFrameOnScreen);
    }
    return false;
}

void WindowGeometry::applyLimits()
{
    const QScopedValueRollback adjusting(m_adjusting, true);
    const SizeModel model = sizeModel();
    m_window->setMinimumSize(model.minimumSize());
    m_window->setMaximumSize(model.maximumSize());
}

void WindowGeometry::applyOrientation(bool landscape)
{
    if (landscape)
        m_portraitSize = m_window->size();
    m_landscape = landscape;
    applyLimits();
    if (landscape)
        fitToCursorScreen();
    else
        fitToHeight(m_portraitSize.height());
    emit orientationChanged(landscape);
}

void WindowGeometry::fitToCursorScreen()
{
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        qWarning() << "cannot get cursor Screen";
        fitToHeight(m_window->height());
        return;
    }
    const QRect area = screen->availableGeometry();
    const SizeModel model = sizeModel();
    const QSize room = area.size() - m_frameMargins;
    const QSize size = model.withinLimits(model.shrunkTo(model.forHeight(room.height()), room));
    const int fullWidth = size.width() + (m_dockedWidth ? m_dockedWidth() : 0);
    const QPoint offset(std::max(0, (area.width() - fullWidth) / 2), (area.height() - size.height()) / 2);
    putAt({area.topLeft() + offset, size});
}

void WindowGeometry::resizeTo(QSize size)
{
    m_window->resize(size);
    if (m_return) // on its way to where it was put, it is now to come at this size
        m_return->size = m_window->size();
}

void WindowGeometry::putAt(const QRect& geometry)
{
    m_window->setGeometry(geometry);
    if (!m_window->isVisible())
        return; // the window manager places it where it asks to be once it is mapped
    m_place = geometry.topLeft();
    m_return = Return{.size = m_window->size()};
    m_returnCheck.start();
}

void WindowGeometry::onResized(QSize oldSize)
{
    const QSize area = availableSize();
    if (m_window->width() > area.width() || m_window->height() > area.height()) {
        const QScopedValueRollback adjusting(m_adjusting, true);
        const SizeModel model = sizeModel();
        const QSize room = area.boundedTo(model.maximumSize());
        resizeTo(model.withinLimits(model.shrunkTo(model.forHeight(room.height()), room)));
    }
    rememberPortraitSize();
    if (oldSize.isValid() && oldSize != m_window->size())
        m_ui.requestFreshFrame();
}

void WindowGeometry::keepFrameOnScreen()
{
    if (isFullScreen() || m_adjusting || m_keepPlace)
        return;
    const std::optional<platform::PlacedFrame> placed = platform::placedFrame(*m_window);
    if (!placed)
        return;
    const std::optional<QSize> size = learnFrame(*placed);
    if (!size || m_return) // on its way to where it was put, it is fitted there
        return;
    qInfo() << "the window manager put the device window at" << placed->frame << "beyond"
            << availableAreaAt(placed->frame.center()) << "so it becomes" << *size;
    resizeTo(*size);
}

std::optional<QSize> WindowGeometry::learnFrame(const platform::PlacedFrame& placed)
{
    const std::optional<QSize> margins = evenFrameMargins(placed.frame, placed.window);
    if (!margins)
        return std::nullopt;
    if (*margins != m_frameMargins) {
        m_frameMargins = *margins;
        setPageRoom(m_wantedPageRoom);
    }
    return sizeModel().fittedToFrame(m_window->size(), placed.frame, placed.window,
                                     availableAreaAt(placed.frame.center()));
}

QSize WindowGeometry::availableSize() const
{
    return availableAreaAt(m_window->frameGeometry().center()).size() - m_frameMargins;
}
