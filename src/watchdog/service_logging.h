#pragma once

#include <spdlog/logger.h>

using ServiceLogger = std::shared_ptr<spdlog::logger>;

/// Call once, before the first logger is obtained.
void initServiceLogging();

/// The logger of that name, which writes to the console and to NAME.log in the log folder; only to the
/// console when the file cannot be opened.
ServiceLogger getServiceLogger(const std::string& name);
