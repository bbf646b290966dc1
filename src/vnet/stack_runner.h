#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>

/// One run of a device's network stack, reached through one end of a socket pair: in the program
/// tarnix-net beside Tarnix, or, to measure what that costs, on a thread of this process.
/// Destruction ends the run and waits for its end. Lives on one thread, which must have an event loop.
class StackRunner : public QObject {
    Q_OBJECT

public:
    /// The program beside Tarnix; nothing when it cannot be started, with the reason in `error`.
    static std::unique_ptr<StackRunner> startProcess(const QString& program, QString& error);
    static std::unique_ptr<StackRunner> startThread();

    /// Where Tarnix finds the program: beside itself.
    static QString programPath();

    /// This side of the link, non-blocking.
    virtual int link() const = 0;
    /// Of the process that runs the stack; -1 for a thread of this one.
    virtual qint64 processId() const = 0;
    /// Ends the run at once; `ended` follows.
    virtual void end() = 0;
    /// How the run ended, such as "killed by signal 9 (Killed)"; nothing while it runs.
    virtual std::optional<std::string> howItEnded() = 0;

signals:
    /// The run has ended, for whatever reason. Emitted once.
    void ended();
};
