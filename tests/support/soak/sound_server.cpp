/*
 * Swaps the running sound server for a new process with the same command line. The command has to
 * be read from /proc while the old server still runs, and the old one must have fallen silent
 * before the new one starts. A stage that fails throws.
 */
#include "support/soak/sound_server.h"

#include "support/files.h"
#include "support/run.h"
#include "support/wait.h"

#include <QDir>
#include <QProcess>

namespace {

constexpr char kServer[] = "pulseaudio";

/// The sandbox has a process namespace of its own, so the only server in it is the sandbox's.
QStringList commandOfServer()
{
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        // Folders of /proc that belong to no process have no such file.
        if (QFile::exists("/proc/" + pid + "/comm")
            && readFile("/proc/" + pid + "/comm").trimmed() == kServer) {
            // The arguments are separated and ended by zero bytes, so the split leaves an empty
            // string at the end.
            QStringList command
                = QString::fromLocal8Bit(readFile("/proc/" + pid + "/cmdline")).split(QChar(0));
            command.removeAll(QString());
            // A process that has ended but was not yet reaped has an empty command line.
            if (!command.isEmpty())
                return command;
        }
    }
    throw std::runtime_error("the sandbox runs no sound server");
}

bool answers()
{
    return run("pactl", {"info"}).succeeded();
}

void require(bool condition, const char* breach)
{
    if (!condition)
        throw std::runtime_error(breach);
}

} // namespace

void restartSandboxSoundServer()
{
    const QStringList command = commandOfServer();
    require(run("pactl", {"exit"}).succeeded(), "the sound server does not end");
    // Otherwise the old server could satisfy the wait for the new one.
    require(waitUntil([] { return !answers(); }), "the sound server still answers after its end");

    QProcess server;
    server.setProgram(command.first());
    server.setArguments(command.mid(1));
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    // Detached, as the destructor of QProcess would kill an ordinary child on return.
    require(server.startDetached(), "the sound server does not start again");
    require(waitUntil(answers), "the sound server does not answer after its start");
    require(run("pactl", {"set-default-sink", "speakers"}).succeeded()
                && run("pactl", {"set-default-source", "microphone"}).succeeded(),
            "the sound server does not take the defaults");
}
