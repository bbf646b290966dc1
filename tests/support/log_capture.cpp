/*
 * Gathers messages in one list for the whole process, which a mutex guards because Qt calls the
 * handler on the thread that logs.
 */
#include "support/log_capture.h"

#include <QMutex>

#include <cstdio>

namespace {

QMutex mutex; // guards captured
QStringList captured;

void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const QMutexLocker lock(&mutex);
    captured.append(message);
    // An installed handler replaces Qt's own output, so the message is printed here.
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

} // namespace

LogCapture::LogCapture()
{
    clear();
    qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(nullptr);
}

QStringList LogCapture::lines() const
{
    const QMutexLocker lock(&mutex);
    return captured;
}

void LogCapture::clear()
{
    const QMutexLocker lock(&mutex);
    captured.clear();
}
