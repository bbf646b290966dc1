#pragma once

#include "support/program/seen_widget.h"

#include <QImage>
#include <QProcess>

#include <functional>

/// The real `Tarnix` with its watchdog, on the sandbox's desktop and in reach of the simulated sticks.
/// A test drives it as a user does, by mouse and keyboard; `SeenWidget` explains the selectors.
///
/// Every operation waits until it can be done. One that never can throws `std::runtime_error` with what
/// the program showed and logged. When the watchdog restarts the program, this follows the new process.
class RunningTarnix {
public:
    /// `program` is this build's unless it is named.
    explicit RunningTarnix(const QStringList& arguments = {}, const QString& program = {});
    /// Quits the program if it still runs, and fails the test unless that ends cleanly.
    ~RunningTarnix();
    Q_DISABLE_COPY_MOVE(RunningTarnix)

    /// Starts it again after it has ended, and waits for the main window.
    void start(const QStringList& arguments = {});
    /// Asks it to quit, by a signal. True when it ended with the exit code 0.
    [[nodiscard]] bool quit();
    [[nodiscard]] bool waitForCleanExit();
    /// 0 while it doesn't run.
    qint64 pid() const;
    /// The log file, of this run and the earlier ones.
    QString log() const;

    // Looking

    /// What is visible now, from top to bottom. Only this and `shows` don't wait for a match.
    QList<SeenWidget> findAll(const QString& selector) const;
    bool shows(const QString& selector) const { return !findAll(selector).isEmpty(); }
    QStringList texts(const QString& selector) const;
    SeenWidget waitFor(const QString& selector, qsizetype index = 0) const;
    void waitUntilGone(const QString& selector) const;
    void waitForLog(const QString& fragment, qsizetype count = 1) const;
    /// `what` completes "gave up waiting for".
    void await(const QString& what, const std::function<bool()>& condition) const;
    /// The widget's part of the screen, after bringing its window to the front.
    QImage picture(const QString& selector) const;

    // Acting

    /// Brings the widget's window to the front.
    void activate(const QString& selector) const;
    /// Brings the widget's window to the front and rests the pointer on the widget, once it is enabled.
    /// `place` runs from (0, 0) at its top left to (1, 1).
    SeenWidget pointAt(const QString& selector, QPointF place = {0.5, 0.5}, qsizetype index = 0) const;
    void click(const QString& selector, qsizetype index = 0) const;
    void clickAt(const QString& selector, QPointF place) const;
    /// Clicks a text field, and types over what it holds.
    void replaceText(const QString& selector, const QString& text) const;
    /// Presses keys, named as for xdotool ("ctrl+a"), once the widget's window is the active one.
    void pressKeys(const QString& selector, const QStringList& keys) const;
    void clickTrayIcon(Qt::MouseButton button) const;

private:
    SeenWidget desktop() const;

    QProcess m_process;
};
