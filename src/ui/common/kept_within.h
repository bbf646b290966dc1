#pragma once

#include <QRect>

#include <algorithm>

/// Where the top left of `wanted` goes so that the rectangle lies wholly within `room`, moved no further than
/// that takes. One larger than the room keeps its top left in the room's.
inline QPoint keptWithin(const QRect& wanted, const QRect& room)
{
    const auto axis = [](int at, int length, int first, int roomLength) {
        return std::max(first, std::min(at, first + roomLength - length));
    };
    return {axis(wanted.x(), wanted.width(), room.x(), room.width()),
            axis(wanted.y(), wanted.height(), room.y(), room.height())};
}
