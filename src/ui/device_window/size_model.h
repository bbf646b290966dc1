#pragma once

#include <QRect>

#include <optional>

/// The sizes that a device window may take: the picture at its aspect ratio, below the menu bar and
/// beside the sidebar.
struct SizeModel {
    static constexpr QSize kPortraitScreen{1080, 1520};

    int menuBarHeight = 0;
    int sidebarWidth = 0;
    double aspectRatio = double(kPortraitScreen.width()) / kPortraitScreen.height();
    bool landscape = false;
    QSize pageRoom{0, 0}; ///< The least that the page on show needs; a picture needs nothing.

    QSize minimumSize() const;
    QSize maximumSize() const;
    /// The height at which the device's screen shows pixel for pixel.
    int naturalHeight() const;

    QSize forHeight(int height) const;
    QSize forWidth(int width) const;
    /// `size` if it fits into `area`, else the largest size of the right shape that does.
    QSize shrunkTo(QSize size, QSize area) const;
    QSize withinLimits(QSize size) const;

    /// The geometry after `edges` of `start` were dragged by `delta`. The opposite edges stay put.
    QRect resized(const QRect& start, Qt::Edges edges, QPoint delta, QSize area) const;
    /// `geometry`, shrunk and moved as far as needed to lie inside `area`.
    QRect placedInside(const QRect& geometry, const QRect& area) const;
    /// The size at which a window of `size`, framed where the server shows `frame` around its own `window`,
    /// fits into `area` from where it lies, if the frame is larger than the area. Empty where nothing need
    /// change: where it fits, or where it is only put past an edge.
    std::optional<QSize> fittedToFrame(QSize size, const QRect& frame, const QRect& window,
                                       const QRect& area) const;
};

/// What a frame adds to a frameless window that it holds, which is as wide on opposite sides. Empty while the
/// two disagree, as while the window manager makes the frame or resizes the two one after the other.
std::optional<QSize> evenFrameMargins(const QRect& frame, const QRect& window);
