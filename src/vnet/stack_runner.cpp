/*
 * Gives the stack a place to run and reports its end in the same form for a process and for a
 * thread. The process runner holds the child and turns activity on a descriptor into `ended`; the
 * thread runner holds both ends of a socket pair, serves the stack on one and hands out the other.
 * In both, end() sets the end going, and `ended` comes through the event loop.
 */
#include "vnet/stack_runner.h"

#include "netstack/stack_server.h"
#include "platform/posix/child_process.h"
#include "platform/posix/stream_socket.h"
#include "platform/process.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

constexpr char kProgramName[] = "tarnix-net";

class ProcessRunner final : public StackRunner {
public:
    explicit ProcessRunner(platform::ChildProcess process)
        : m_process(std::move(process))
    {
        // Without a descriptor for its end, the end of its stream on the link is the notice.
        const int notice = m_process.endNotice() >= 0 ? m_process.endNotice() : m_process.link().get();
        m_endNotice = std::make_unique<QSocketNotifier>(notice, QSocketNotifier::Read);
        connect(m_endNotice.get(), &QSocketNotifier::activated, this, [this] {
            if (m_process.endNotice() < 0)
                m_process.kill();
            // The descriptor stays readable after the end, so a notifier left on would emit
            // `ended` over and over.
            m_endNotice->setEnabled(false);
            emit ended();
        });
    }

    int link() const override { return const_cast<platform::ChildProcess&>(m_process).link().get(); }
    qint64 processId() const override { return m_process.pid(); }
    void end() override { m_process.kill(); }
    std::optional<std::string> howItEnded() override { return m_process.howItEnded(); }

private:
    platform::ChildProcess m_process;
    std::unique_ptr<QSocketNotifier> m_endNotice;
};

class ThreadRunner final : public StackRunner {
public:
    ThreadRunner(platform::FileDescriptor ours, platform::FileDescriptor theirs)
        : m_link(std::move(ours))
        , m_theirs(std::move(theirs))
        , m_thread([this] {
            // The code is stored before the notice is posted, so howItEnded() has it by the time
            // `ended` arrives.
            m_exitCode = serveStack(m_theirs.get());
            QMetaObject::invokeMethod(this, &StackRunner::ended, Qt::QueuedConnection);
        })
    {
    }

    ~ThreadRunner() override
    {
        // The order matters: join() would wait without end for a thread whose stream is still
        // open.
        end();
        m_thread.join();
    }

    int link() const override { return m_link.get(); }
    qint64 processId() const override { return -1; }
    // Shut down rather than closed, because the thread still uses the descriptor, and a closed
    // number could be given to another file.
    void end() override { platform::shutdownStream(m_theirs.get()); }
    std::optional<std::string> howItEnded() override
    {
        // -1 stands for a thread that still serves; a stored 0 reads "ended with 0".
        if (m_thread.joinable() && m_exitCode < 0)
            return std::nullopt;
        return "ended with " + std::to_string(m_exitCode.load());
    }

private:
    platform::FileDescriptor m_link;
    platform::FileDescriptor m_theirs;
    std::atomic<int> m_exitCode = -1;
    // Declared last, because the thread starts as this member is made and uses m_theirs and
    // m_exitCode, which must exist by then.
    std::thread m_thread;
};

} // namespace

std::unique_ptr<StackRunner> StackRunner::startProcess(const QString& program, QString& error)
{
    auto process = platform::ChildProcess::start(program.toStdString());
    if (!process) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<ProcessRunner>(std::move(*process));
}

std::unique_ptr<StackRunner> StackRunner::startThread()
{
    auto pair = platform::streamSocketPair();
    if (!pair)
        return nullptr;
    return std::make_unique<ThreadRunner>(std::move(pair->first), std::move(pair->second));
}

QString StackRunner::programPath()
{
    return QDir(QFileInfo(platform::executablePath()).absolutePath()).filePath(kProgramName);
}
