/*
 * Plays the user in tests from a queue of steps, each a dialog's object name with an action. The
 * builder methods all append through on(), and a timer calls takeStep() every 5 ms to run the
 * front step once its dialog is visible. The order is strict: a dialog whose step is not at the
 * front waits.
 */
#include "scripted_user.h"

#include "support/security/stick_security.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

ScriptedUser::Action typeAndComplete(const QString& text)
{
    return [text](QWidget* dialog) {
        dialog->findChild<QLineEdit*>()->setText(text);
        dialog->findChild<QPushButton*>("regCompleteButton")->click();
    };
}

} // namespace

QWidget* openDialog(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == name)
            return widget;
    }
    return nullptr;
}

bool showsText(const QWidget* widget, const QString& text)
{
    // Null gives false, so the result of openDialog() can be passed on unchecked.
    return widget && std::ranges::any_of(widget->findChildren<QLabel*>(), [&](const QLabel* label) {
               return label->text().contains(text);
           });
}

ScriptedUser::ScriptedUser()
{
    m_timer.callOnTimeout(&m_timer, [this] { takeStep(); });
    m_timer.start(5);
}

ScriptedUser& ScriptedUser::on(const QString& dialogName, Action action)
{
    m_steps.emplace_back(dialogName, std::move(action));
    return *this;
}

ScriptedUser& ScriptedUser::clicks(const QString& dialogName, const QString& buttonName)
{
    return on(dialogName,
              [buttonName](QWidget* dialog) { dialog->findChild<QPushButton*>(buttonName)->click(); });
}

ScriptedUser& ScriptedUser::entersProductKey(const SimulatedStick& stick)
{
    return on("InitSeedWidget", typeAndComplete(productKeyOf(stick)));
}

ScriptedUser& ScriptedUser::namesDevice(const QString& name)
{
    return on("DeviceNameDialog", typeAndComplete(name));
}

ScriptedUser& ScriptedUser::pulls(const SimulatedStick& stick, const QString& dialogName)
{
    // The stick is captured by reference and has to outlive this step.
    return on(dialogName, [&stick](QWidget*) { stick.pull(); });
}

void ScriptedUser::takeStep()
{
    // Tests isDone() first, as front() on an empty deque is undefined.
    if (QWidget* dialog = isDone() ? nullptr : openDialog(m_steps.front().first)) {
        // The step leaves the queue before its action runs, so an action may add steps, and
        // isDone() already holds during the last one.
        const Action action = std::move(m_steps.front().second);
        m_steps.pop_front();
        action(dialog);
    }
}
