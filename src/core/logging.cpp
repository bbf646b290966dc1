#include "core/logging.h"

#include "core/paths.h"

#include <QFile>

#include <spdlog/async.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <array>
#include <mutex>

namespace {

constexpr size_t kMaxFileSize = 2 * 1024 * 1024;
constexpr size_t kRotatedFiles = 5;
// Beyond this the oldest are dropped, so that nobody waits. Every place is made at the start (some 400 bytes
// each), and the writer takes a line in microseconds, so the queue fills only in a flood.
constexpr size_t kMaxQueuedMessages = 2048;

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

/// Destroying it waits until the queue has been written.
struct Log {
    std::shared_ptr<spdlog::details::thread_pool> writer
        = std::make_shared<spdlog::details::thread_pool>(kMaxQueuedMessages, 1);
    spdlog::sink_ptr console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
    spdlog::sink_ptr file = openLogFile();
    std::shared_ptr<spdlog::logger> logger
        = std::make_shared<spdlog::async_logger>("Tarnix", spdlog::sinks_init_list{console, file}, writer,
                                                 spdlog::async_overflow_policy::overrun_oldest);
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
    log->logger->set_formatter(lineFormatter());
    log->logger->set_level(spdlog::level::trace);
    log->logger->flush_on(spdlog::level::trace); // the last lines before a crash matter most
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
    runningLog->logger->log(levelOf(type), message.toStdString());
    if (type == QtFatalMsg) // Qt aborts as soon as this returns
        runningLog.reset();
}
