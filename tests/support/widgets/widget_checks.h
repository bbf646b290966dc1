#pragma once

#include "support/support.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

void useApplicationStyle();

/// "zh_CN" or "en_US".
void setInterfaceLanguage(const QString& code);

/// Shows the window and waits until it is on the screen and has the keyboard.
[[nodiscard]] bool showAndActivate(QWidget& window);

/// The visible labels and buttons that are too small for their text or stick out of their parent.
/// With TARNIX_SCREENSHOTS set to a folder, it also saves a picture of the window there.
QStringList clippedTexts(QWidget& window);

template <typename Widget = QWidget>
Widget* child(const QWidget& parent, const QString& objectName = {})
{
    auto* widget = parent.findChild<Widget*>(objectName);
    if (!widget)
        throw std::runtime_error("no child named " + objectName.toStdString());
    return widget;
}

/// The window that waits for the user's answer: a question that is a popup, or else a modal dialog.
inline QWidget* answeringWindow()
{
    QWidget* popup = QApplication::activePopupWidget();
    return popup ? popup : QApplication::activeModalWidget();
}

/// Calls `act` once, from the event loop, when a Dialog has become the window that waits for an answer. This
/// is how a test plays the user while the code under test waits in exec().
template <typename Dialog>
void onModal(std::function<void(Dialog&)> act)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        if (auto* dialog = qobject_cast<Dialog*>(answeringWindow())) {
            poll->stop();
            act(*dialog);
        }
    });
    poll->start(10ms);
}
