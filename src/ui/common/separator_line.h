#pragma once

class QWidget;

/// A grey line for a border or a divider; the caller places it. It is a native window, so that it
/// also shows over a video surface or a web view, and it lets the pointer through.
QWidget* createSeparatorLine(QWidget* parent);
