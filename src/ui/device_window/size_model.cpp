#include "ui/device_window/size_model.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr QSize kSmallestPicture(270, 380);
constexpr QSize kLargestPicture(2160, 3040);

QSize withMenuBar(const SizeModel& model, QSize portraitPicture)
{
    return (model.landscape ? portraitPicture.transposed() : portraitPicture) + QSize(0, model.menuBarHeight);
}

/// Finds the size of the right shape that comes closest to a wanted width or height within a range.
struct SizeRange {
    const SizeModel& model;
    QSize minimum;
    QSize maximum;

    QSize fromWidth(int width) const
    {
        const QSize wanted = model.forWidth(std::clamp(width, minimum.width(), maximum.width()));
        return clamped(withWidthInRange(withHeightInRange(wanted)));
    }

    QSize fromHeight(int height) const
    {
        const QSize wanted = model.forHeight(std::clamp(height, minimum.height(), maximum.height()));
        return clamped(withHeightInRange(withWidthInRange(wanted)));
    }

    QSize withHeightInRange(QSize size) const
    {
        const int height = std::clamp(size.height(), minimum.height(), maximum.height());
        return height == size.height() ? size : model.forHeight(height);
    }

    QSize withWidthInRange(QSize size) const
    {
        const int width = std::clamp(size.width(), minimum.width(), maximum.width());
        return width == size.width() ? size : model.forWidth(width);
    }

    QSize clamped(QSize size) const { return size.boundedTo(maximum).expandedTo(minimum); }
};

double relativeChange(int from, int to)
{
    return std::abs(to - from) / double(std::max(from, 1));
}

} // namespace

QSize SizeModel::minimumSize() const
{
    return withMenuBar(*this, kSmallestPicture).expandedTo(pageRoom + QSize(0, menuBarHeight));
}

QSize SizeModel::maximumSize() const
{
    return withMenuBar(*this, kLargestPicture);
}

int SizeModel::naturalHeight() const
{
    return withMenuBar(*this, kPortraitScreen).height();
}

QSize SizeModel::forHeight(int height) const
{
    return {sidebarWidth + qRound(aspectRatio * std::max(0, height - menuBarHeight)), height};
}

QSize SizeModel::forWidth(int width) const
{
    return {width, menuBarHeight + qRound(std::max(0, width - sidebarWidth) / aspectRatio)};
}

QSize SizeModel::shrunkTo(QSize size, QSize area) const
{
    if (size.height() > area.height())
        size = forHeight(area.height());
    if (size.width() > area.width())
        size = forWidth(area.width());
    return size;
}

QSize SizeModel::withinLimits(QSize size) const
{
    return size.boundedTo(maximumSize()).expandedTo(minimumSize());
}

QRect SizeModel::resized(const QRect& start, Qt::Edges edges, QPoint delta, QSize area) const
{
    const bool left = edges.testFlag(Qt::LeftEdge);
    const bool top = edges.testFlag(Qt::TopEdge);
    const bool horizontal = left || edges.testFlag(Qt::RightEdge);
    const bool vertical = top || edges.testFlag(Qt::BottomEdge);

    const SizeRange range{*this, minimumSize(), withinLimits(area)};
    const QSize byWidth = range.fromWidth(start.width() + (left ? -delta.x() : delta.x()));
    const QSize byHeight = range.fromHeight(start.height() + (top ? -delta.y() : delta.y()));
    const bool widthChangedMore
        = relativeChange(start.width(), byWidth.width()) >= relativeChange(start.height(), byHeight.height());
    const QSize size = horizontal && (!vertical || widthChangedMore) ? byWidth : byHeight;

    return {QPoint(left ? start.right() + 1 - size.width() : start.left(),
                   top ? start.bottom() + 1 - size.height() : start.top()),
            size};
}

QRect SizeModel::placedInside(const QRect& geometry, const QRect& area) const
{
    const QSize size = withinLimits(shrunkTo(geometry.size(), area.size()));
    const int x = std::max(area.left(), std::min(area.right() + 1 - size.width(), geometry.x()));
    const int y = std::max(area.top(), std::min(area.bottom() + 1 - size.height(), geometry.y()));
    return {QPoint(x, y), size};
}

std::optional<QSize> SizeModel::fittedToFrame(QSize size, const QRect& frame, const QRect& window,
                                              const QRect& area) const
{
    // A window that lies past an edge was put there, by the user, the program or the window manager. One
    // whose frame, which Qt does not count in, is larger than the area cannot be wholly seen anywhere.
    if (area.contains(frame) || (frame.width() <= area.width() && frame.height() <= area.height()))
        return std::nullopt;
    // Such a window manager does not move the window either, so it is made to fit where it is; the frame's
    // margins are taken off the room.
    const QSize margins = frame.size() - window.size();
    const QPoint corner(std::clamp(frame.left(), area.left(), area.right()),
                        std::clamp(frame.top(), area.top(), area.bottom()));
    const QPoint end = area.bottomRight() + QPoint(1, 1) - corner;
    const QSize room = (QSize(end.x(), end.y()) - margins).boundedTo(maximumSize());
    return withinLimits(shrunkTo(size, room));
}

std::optional<QSize> evenFrameMargins(const QRect& frame, const QRect& window)
{
    const int left = window.left() - frame.left();
    const int top = window.top() - frame.top();
    if (left < 0 || top < 0 || frame.right() - window.right() != left
        || frame.bottom() - window.bottom() != top)
        return std::nullopt;
    return QSize(2 * left, 2 * top);
}
