#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

/// How long start-up waits for the first picture before it goes on all the same.
constexpr std::chrono::milliseconds kFirstPaintLimit{2000};

/// Runs `work` once on the GUI thread's event loop, as soon as `window` has been painted for the first time,
/// so that what start-up can leave for later does not hold back the window's first picture. A window that is
/// not painted within `limit` (hidden, or on a desktop that does not show it) gets it then. Nothing runs
/// once the window is gone.
void runAfterFirstPaint(QWidget& window, std::function<void()> work,
                        std::chrono::milliseconds limit = kFirstPaintLimit);
