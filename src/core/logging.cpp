#include "core/logging.h"

#include "core/paths.h"

#include <QFile>
#include <QThread>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

namespace {

constexpr size_t kMaxFileSize = 2 * 1024 * 1024;
constexpr size_t kRotatedFiles = 5;
// Beyond this the oldest are dropped, so that nobody waits. The writer takes a line in microseconds, so the
// queue fills only in a flood.
constexpr size_t kMaxQueuedMessages = 2048;
constexpr auto kErrorReportInterval = std::chrono::seconds(1);

class UpperCaseLevel : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& message, const std::tm&, spdlog::memory_buf_t& line) override
    {
        constexpr std::array<std::string_view, 6> kNames{"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
        line.append(kNames.at(message.level));
    }

    std::unique_ptr<custom_flag_formatter> clone() const override
    {
        return std::make_unique<UpperCaseLevel>();
    }
};

spdlog::sink_ptr openLogFile()
{
    try {
        return std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            QFile::encodeName(logDir() + "/log.log").toStdString(), kMaxFileSize, kRotatedFiles);
    } catch (const spdlog::spdlog_ex& error) {
        qWarning("cannot open the log file: %s", error.what());
        return std::make_shared<spdlog::sinks::null_sink_mt>();
    }
}

std::unique_ptr<spdlog::formatter> lineFormatter()
{
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<UpperCaseLevel>('*').set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%^%*%$] %v");
    return formatter;
}

struct QueuedLine {
    spdlog::log_clock::time_point time;
    spdlog::level::level_enum level;
    std::string text;
};

/// Writes lines to the sinks on a thread of its own. The queue holds only the lines that wait, so it costs
/// nothing while the writer keeps up. Destroying it waits until the queue has been written.
class LogWriter {
public:
    explicit LogWriter(std::vector<spdlog::sink_ptr> sinks)
        : m_sinks(std::move(sinks))
        , m_thread(QThread::create([this] { run(); }))
    {
        for (const spdlog::sink_ptr& sink : m_sinks)
            sink->set_formatter(lineFormatter());
        m_thread->setObjectName("log");
        m_thread->start();
    }

    ~LogWriter()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_one();
        m_thread->wait();
    }

    Q_DISABLE_COPY_MOVE(LogWriter)

    /// Any thread.
    void post(spdlog::level::level_enum level, std::string text)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_lines.size() == kMaxQueuedMessages)
                m_lines.pop_front();
            m_lines.push_back({spdlog::log_clock::now(), level, std::move(text)});
        }
        m_ready.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_ready.wait(lock, [this] { return m_stopping || !m_lines.empty(); });
            if (m_lines.empty())
                return;
            const QueuedLine line = std::move(m_lines.front());
            m_lines.pop_front();
            lock.unlock();
            write(line);
            lock.lock();
        }
    }

    // The last lines before a crash matter most, so each is flushed.
    void write(const QueuedLine& line)
    {
        const spdlog::details::log_msg message(line.time, {}, "Tarnix", line.level, line.text);
        for (const spdlog::sink_ptr& sink : m_sinks) {
            try {
                if (sink->should_log(line.level)) {
                    sink->log(message);
                    sink->flush();
                }
            } catch (const std::exception& error) {
                reportError(error);
            }
        }
    }

    // Standard error is all that is left; a full disk would fail every line, so say it once a second.
    void reportError(const std::exception& error)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastErrorReport < kErrorReportInterval)
            return;
        m_lastErrorReport = now;
        std::fprintf(stderr, "cannot write the log: %s\n", error.what());
    }

    const std::vector<spdlog::sink_ptr> m_sinks;
    std::chrono::steady_clock::time_point m_lastErrorReport; // writer thread
    std::mutex m_mutex;                                      // guards m_lines and m_stopping
    std::condition_variable m_ready;
    std::deque<QueuedLine> m_lines;
    bool m_stopping = false;
    const std::unique_ptr<QThread> m_thread;
};

struct Log {
    spdlog::sink_ptr console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
    spdlog::sink_ptr file = openLogFile();
    LogWriter writer{{console, file}};
};

std::mutex logMutex; // guards runningLog
std::unique_ptr<Log> runningLog;

spdlog::level::level_enum levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return spdlog::level::debug;
    case QtInfoMsg:
        return spdlog::level::info;
    case QtWarningMsg:
        return spdlog::level::warn;
    case QtCriticalMsg:
        return spdlog::level::err;
    case QtFatalMsg:
        break;
    }
    return spdlog::level::critical;
}

} // namespace

void startLogging(int sinkFlags)
{
    auto log = std::make_unique<Log>();
    {
        const std::lock_guard lock(logMutex);
        runningLog = std::move(log);
    }
    setLogSinkFlags(sinkFlags);
    qInstallMessageHandler(qtMessageHandler);
}

void stopLogging()
{
    qInstallMessageHandler(nullptr);
    const std::lock_guard lock(logMutex);
    runningLog.reset();
}

void setLogSinkFlags(int flags)
{
    const std::lock_guard lock(logMutex);
    if (!runningLog)
        return;
    runningLog->console->set_level(flags & ConsoleLogSink ? spdlog::level::trace : spdlog::level::off);
    runningLog->file->set_level(flags & FileLogSink ? spdlog::level::trace : spdlog::level::off);
}

void qtMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    const std::lock_guard lock(logMutex);
    if (!runningLog)
        return;
    runningLog->writer.post(levelOf(type), message.toStdString());
    if (type == QtFatalMsg) // Qt aborts as soon as this returns
        runningLog.reset();
}
