/*
 * Runs a program with all its input given at the start, and collects what it wrote.
 */
#include "support/run.h"

#include "support/wait.h"

#include <QProcess>

RunResult run(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {.errors = process.errorString().toUtf8()};
    if (!input.isEmpty())
        process.write(input);
    // A program that reads its input to the end would otherwise wait for more and not exit.
    process.closeWriteChannel();

    const bool exited = waitUntil([&] { return process.state() == QProcess::NotRunning; })
                        && process.exitStatus() == QProcess::NormalExit;
    return {exited ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}
