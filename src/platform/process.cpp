#include "platform/process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString processFolder(qint64 pid)
{
    return "/proc/" + QString::number(pid);
}

/// Empty for a zombie, which keeps its short name but has no executable any more.
QString executableOf(const QString& folder)
{
    QString path = QFile::symLinkTarget(folder + "/exe");
    if (const QLatin1String replacedMark(" (deleted)"); path.endsWith(replacedMark))
        path.chop(replacedMark.size());
    return path;
}

QString nameOfOwnProcess(qint64 pid)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(processFolder(pid)), &status) != 0)
        return {};
    if (status.st_uid != ::geteuid()) {
        errno = EPERM;
        return {};
    }
    return QFileInfo(executableOf(processFolder(pid))).fileName();
}

qint64 clockMs(clockid_t clock)
{
    using namespace std::chrono;
    timespec now = {};
    ::clock_gettime(clock, &now);
    return duration_cast<milliseconds>(seconds(now.tv_sec) + nanoseconds(now.tv_nsec)).count();
}

std::optional<qint64> startTimeMs(qint64 pid)
{
    QFile file(processFolder(pid) + "/stat");
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;

    // The short name can hold blanks and brackets, so the fields are counted from its end.
    constexpr int kStartTicksField = 19;
    const QByteArray line = file.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() <= kStartTicksField)
        return std::nullopt;

    const qint64 bootMs = clockMs(CLOCK_REALTIME) - clockMs(CLOCK_BOOTTIME);
    return bootMs + fields[kStartTicksField].toLongLong() * 1000 / ::sysconf(_SC_CLK_TCK);
}

QByteArray variable(const QList<QByteArray>& environment, const QByteArray& name)
{
    for (const QByteArray& entry : environment) {
        if (entry.startsWith(name + '='))
            return entry.mid(name.size() + 1);
    }
    return {};
}

/// What places the folder of a process's local sockets (see runtimeFolder).
QByteArray sessionOf(const QList<QByteArray>& environment)
{
    const QByteArray runtime = variable(environment, "XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime;
    const QByteArray temporary = variable(environment, "TMPDIR");
    return "temporary:" + (temporary.isEmpty() ? QByteArray("/tmp") : temporary);
}

/// Empty where the process's environment cannot be read.
QByteArray sessionOf(qint64 pid)
{
    QFile file(processFolder(pid) + "/environ");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return sessionOf(file.readAll().split('\0'));
}

QByteArray ownSession()
{
    QList<QByteArray> environment;
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        environment.append(name + ('=' + qgetenv(name)));
    return sessionOf(environment);
}

/// What setOwnEnvironmentVariable replaced: the value that the program was started with, or none.
struct StartValues {
    std::mutex lock; ///< guards `values`
    std::map<QByteArray, std::optional<QByteArray>> values;

    static StartValues& instance()
    {
        static StartValues startValues;
        return startValues;
    }
};

} // namespace

std::optional<ProcessInfo> processInfo(qint64 pid)
{
    const QString name = nameOfOwnProcess(pid);
    const std::optional<qint64> startMs = name.isEmpty() ? std::nullopt : startTimeMs(pid);
    if (!startMs)
        return std::nullopt;
    return ProcessInfo{name, *startMs};
}

QList<qint64> findProcesses(const QString& name)
{
    QList<qint64> found;
    // Without a name filter, which Qt would match by regular expression, loading that library's pages.
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const qint64 pid = entry.toLongLong(&isProcess);
        if (isProcess && nameOfOwnProcess(pid).compare(name, Qt::CaseInsensitive) == 0)
            found.append(pid);
    }
    return found;
}

bool isInThisSession(qint64 pid)
{
    return sessionOf(pid) == ownSession();
}

QList<qint64> findSessionProcesses(const QString& name)
{
    QList<qint64> found = findProcesses(name);
    found.removeIf([](qint64 pid) { return !isInThisSession(pid); });
    return found;
}

bool killProcess(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && ::kill(pid_t(pid), SIGKILL) == 0;
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    // Qt does not say why a detached start failed; this leaves the usual reasons in errno.
    if (::access(QFile::encodeName(program), X_OK) != 0)
        return false;

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setProcessEnvironment(otherProgramsEnvironment());
    return process.startDetached();
}

void setOwnEnvironmentVariable(const char* name, const QByteArray& value)
{
    StartValues& start = StartValues::instance();
    const std::lock_guard lock(start.lock);
    start.values.try_emplace(name,
                             qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    qputenv(name, value);
}

QProcessEnvironment otherProgramsEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    StartValues& start = StartValues::instance();
    const std::lock_guard lock(start.lock);
    for (const auto& [name, value] : start.values) {
        if (value)
            environment.insert(QString::fromLocal8Bit(name), QString::fromLocal8Bit(*value));
        else
            environment.remove(QString::fromLocal8Bit(name));
    }
    return environment;
}

QString executablePath()
{
    return executableOf("/proc/self");
}

int lastErrorCode()
{
    return errno;
}

bool isAdministrator()
{
    return ::geteuid() == 0;
}

bool isPeerSameUser(qintptr socketDescriptor)
{
    ucred peer = {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && peer.uid == ::geteuid();
}

} // namespace platform
