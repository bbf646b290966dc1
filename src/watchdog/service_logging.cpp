/*
 * Makes the watchdog's loggers, which write to the console and to a rotating file.
 * getServiceLogger() asks the library's registry first and creates a logger only for a new name.
 * initServiceLogging() has to run before that, because a console sink takes over the level when it
 * is made, and a later change does not reach it.
 */
#include "watchdog/service_logging.h"

#include "core/paths.h"

#include <QDir>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace {

constexpr size_t kMaxFileSize = 10 * 1024 * 1024;
// With the current file beside the rotated ones, a logger can fill 101 * 10 MiB = 1010 MiB.
constexpr size_t kRotatedFiles = 100;

spdlog::level::level_enum serviceLogLevel = spdlog::level::info;

std::vector<spdlog::sink_ptr> makeServiceSinks(const std::string& fileName)
{
    std::vector<spdlog::sink_ptr> sinks{std::make_shared<spdlog::sinks::stdout_color_sink_mt>()};
    sinks.front()->set_level(serviceLogLevel);

    QDir().mkpath(logDir());
    try {
        const std::string path = logDir().toStdString() + '/' + fileName;
        // The sink opens its file as it is made and throws when it cannot, which leaves the
        // console alone.
        sinks.push_back(
            std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, kMaxFileSize, kRotatedFiles));
    } catch (const spdlog::spdlog_ex&) {
        // Supervising matters more than the record of it.
    }
    return sinks;
}

ServiceLogger createServiceLogger(const std::string& name)
{
    const std::vector<spdlog::sink_ptr> sinks = makeServiceSinks(name + ".log");
    auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());

    // Registering applies none of the library's global defaults, so each is set on the logger.
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "[%Y-%m-%d %H:%M:%S.%e] [%l] [%t] %v", spdlog::pattern_time_type::local, "\r\n"));
    logger->set_level(spdlog::level::debug);
    logger->flush_on(spdlog::level::debug);
    // Throws for a name already registered, hence the lookup in getServiceLogger().
    spdlog::register_logger(logger);
    return logger;
}

} // namespace

void initServiceLogging()
{
    serviceLogLevel = spdlog::level::debug;
    spdlog::flush_every(std::chrono::seconds(1));
}

ServiceLogger getServiceLogger(const std::string& name)
{
    const ServiceLogger registered = spdlog::get(name);
    return registered ? registered : createServiceLogger(name);
}
