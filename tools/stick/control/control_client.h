#pragma once

#include <QJsonObject>

#include <chrono>
#include <filesystem>

std::filesystem::path controlSocketPath(const QString& stateFolder);

/// Gives a command to the stick that runs in `stateFolder` and blocks for the result, in which the key
/// "error" tells of any failure. May be called from any thread.
QJsonObject sendControl(const QString& stateFolder, const QString& command, const QJsonObject& arguments = {},
                        std::chrono::milliseconds timeout = std::chrono::minutes(2));
