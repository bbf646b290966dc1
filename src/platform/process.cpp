#include "platform/process.h"

#include "platform/open_file_limit.h"
#include "platform/posix/file_descriptor.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

/// Tells the parent why the program did not start, from a child that may only make system calls.
void reportFailure(int report)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
}

/// A program to start, put into the system's words before the fork: the child may only make system calls.
class ProgramStart {
public:
    Q_DISABLE_COPY_MOVE(ProgramStart)
    ProgramStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
        : m_path(QFile::encodeName(program))
        , m_folder(QFile::encodeName(QFileInfo(program).absolutePath()))
    {
        m_words.push_back(m_path);
        for (const QString& argument : arguments)
            m_words.push_back(QFile::encodeName(argument));
        for (const QString& variable : environment.toStringList())
            m_variables.push_back(variable.toLocal8Bit());
        m_argv = pointersTo(m_words);
        m_envp = pointersTo(m_variables);
    }

    /// In the child: becomes the program, in its own folder, with no terminal and with the limits that this
    /// program was started with; or reports why not and ends.
    [[noreturn]] void become(int nothing, int failureReport) const
    {
        for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(nothing, standard);
        // What this program ignores or blocks for itself would stay so across the start.
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::chdir(m_folder.constData()) == 0) {
            restoreStartOpenFileLimit();
            ::execve(m_path.constData(), m_argv.data(), m_envp.data());
        }
        reportFailure(failureReport);
        ::_exit(127);
    }

private:
    static std::vector<char*> pointersTo(std::vector<QByteArray>& texts)
    {
        std::vector<char*> pointers;
        for (QByteArray& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    QByteArray m_path;
    QByteArray m_folder;
    std::vector<QByteArray> m_words;
    std::vector<QByteArray> m_variables;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};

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

QList<qint64> findSessionProcesses(const QString& name)
{
    QList<qint64> found = findProcesses(name);
    const QByteArray session = ownSession();
    found.removeIf([&](qint64 pid) { return sessionOf(pid) != session; });
    return found;
}

bool killProcess(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && ::kill(pid_t(pid), SIGKILL) == 0;
}

bool startDetached(const QString& program, const QStringList& arguments, qint64* started)
{
    if (::access(QFile::encodeName(program), X_OK) != 0)
        return false;
    const ProgramStart start(program, arguments, otherProgramsEnvironment());
    const FileDescriptor nothing(::open("/dev/null", O_RDWR | O_CLOEXEC));
    int ends[2] = {-1, -1};
    if (!nothing || ::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    const FileDescriptor verdict(ends[0]);
    FileDescriptor failureReport(ends[1]);

    int idEnds[2] = {-1, -1};
    if (::pipe2(idEnds, O_CLOEXEC) != 0)
        return false;
    const FileDescriptor idReader(idEnds[0]);
    FileDescriptor idWriter(idEnds[1]);

    // Forked twice, so that the program is no child of this one and leaves no zombie behind.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        if (const pid_t grandchild = ::fork(); grandchild == 0) {
            start.become(nothing.get(), failureReport.get());
        } else if (grandchild < 0) {
            reportFailure(failureReport.get());
        } else {
            [[maybe_unused]] const ssize_t written = ::write(idWriter.get(), &grandchild, sizeof grandchild);
        }
        ::_exit(0);
    }
    failureReport.reset();
    idWriter.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    int error = 0;
    ssize_t read = 0;
    while ((read = ::read(verdict.get(), &error, sizeof error)) < 0 && errno == EINTR) {}
    if (read == sizeof error) {
        errno = error;
        return false;
    }
    // The report's pipe has closed, so the program has replaced the child by now.
    pid_t grandchild = 0;
    while ((read = ::read(idReader.get(), &grandchild, sizeof grandchild)) < 0 && errno == EINTR) {}
    if (started)
        *started = read == sizeof grandchild ? grandchild : 0;
    return true;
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
