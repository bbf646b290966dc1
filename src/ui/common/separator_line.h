#pragma once

class QWidget;

enum class LineSurface {
    Native, ///< shows over a video surface too
    Shared, ///< for a window with a web view, which native children would turn black
};

/// A grey line for a border or a divider; the caller places it. It lets the pointer through.
QWidget* createSeparatorLine(QWidget* parent, LineSurface surface = LineSurface::Native);
