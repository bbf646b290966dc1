#include "core/watchdog_protocol.h"

#include "core/paths.h"
#include "platform/process.h"

#include <QDir>

namespace watchdog {

QByteArray framed(const QByteArray& message)
{
    return message + '\0';
}

bool MessageReader::append(const QByteArray& data)
{
    m_pending += data;
    const qsizetype end = m_pending.indexOf('\0');
    return (end < 0 ? m_pending.size() : end) <= kMaxMessageSize;
}

std::optional<QByteArray> MessageReader::next()
{
    const qsizetype end = m_pending.indexOf('\0');
    if (end < 0)
        return std::nullopt;
    QByteArray message = m_pending.left(end);
    m_pending.remove(0, end + 1);
    return message;
}

QString restartsStoppedNotePath()
{
    return QDir(dataRootDir()).filePath("restarts_stopped");
}

} // namespace watchdog

bool isProcessRunning(const QString& executableName)
{
    return !platform::findSessionProcesses(executableName).isEmpty();
}
