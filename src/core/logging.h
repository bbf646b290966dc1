#pragma once

#include <QtGlobal>

enum LogSink { ConsoleLogSink = 1, FileLogSink = 2 };

/// Sends every Qt message of every thread to one logger, which writes "log.log" on a thread of its own.
void startLogging(int sinkFlags);
/// Writes what is still queued and gives the messages back to Qt.
void stopLogging();

/// Chooses where messages go, as a combination of LogSink values.
void setLogSinkFlags(int flags);

void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
