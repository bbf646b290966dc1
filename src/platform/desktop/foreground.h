#pragma once

#include <QPoint>

class QWidget;

namespace platform {

/// Raises and activates a visible window even though the user is working in another program, which
/// a window manager would otherwise answer with a blinking task-bar entry. On Wayland it can only ask.
void bringToFront(QWidget* window);

/// Shows a top-level window and leaves the keyboard where it is, unless the window manager disregards the
/// wish. Qt heeds `Qt::WA_ShowWithoutActivating` only when it first creates the native window.
void showWithoutActivating(QWidget* window);

/// True while a window of another program has the keyboard. False where nothing has it, where one of this
/// program's windows has it, and where the window system does not say.
bool anotherProgramHasTheKeyboard();

/// Tells Qt where the window system has put a shown top-level window, which Qt can miss for a window
/// without a frame, and returns how far Qt was off.
QPoint learnWindowPosition(QWidget* window);

/// Marks a shown or minimised window as wanting the user, which a task bar shows, until it is activated.
void askForAttention(QWidget* window);

} // namespace platform
