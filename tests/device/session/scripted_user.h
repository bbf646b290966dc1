#pragma once

#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

class SimulatedStick;

/// The visible top-level widget with that object name, if there is one.
QWidget* openDialog(const QString& name);
/// Whether a label of the widget shows the text.
bool showsText(const QWidget* widget, const QString& text);

/// Answers dialogs in the order given, as each appears, also from inside their own event loops.
class ScriptedUser {
public:
    using Action = std::function<void(QWidget* dialog)>;

    ScriptedUser();

    ScriptedUser& on(const QString& dialogName, Action action);
    ScriptedUser& clicks(const QString& dialogName, const QString& buttonName);
    ScriptedUser& confirms() { return clicks("NmDialog", "confirmButton"); }
    ScriptedUser& entersProductKey(const SimulatedStick& stick);
    ScriptedUser& namesDevice(const QString& name);
    ScriptedUser& pulls(const SimulatedStick& stick, const QString& dialogName);

    bool isDone() const { return m_steps.empty(); }

private:
    void takeStep();

    std::deque<std::pair<QString, Action>> m_steps;
    QTimer m_timer;
};
