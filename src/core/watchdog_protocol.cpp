#include "core/watchdog_protocol.h"

#include "platform/files.h"
#include "platform/process.h"

#include <QDir>

#include <charconv>

namespace {

/// Unlike Qt's conversion, this forgives no white space.
qint64 wholeNumber(const QByteArray& text)
{
    qint64 number = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
    return error == std::errc() && end == text.end() ? number : 0;
}

} // namespace

QByteArray PidFileInfo::toText() const
{
    return QString("pid=%1\nname=%2\nstart=%3")
        .arg(QString::number(pid), name, QString::number(start))
        .toUtf8();
}

PidFileInfo PidFileInfo::fromText(const QByteArray& text)
{
    PidFileInfo info;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray value = line.mid(line.indexOf('=') + 1);
        if (line.startsWith("pid="))
            info.pid = wholeNumber(value);
        else if (line.startsWith("name="))
            info.name = QString::fromUtf8(value).trimmed();
        else if (line.startsWith("start="))
            info.start = wholeNumber(value);
    }
    return info;
}

QString pidFilePath(const QString& applicationPath)
{
    const QString folder = QFileInfo(applicationPath).absolutePath();
    return QDir(QFileInfo(folder).isWritable() ? folder : platform::runtimeFolder()).filePath("app.pid");
}

bool isProcessRunning(const QString& executableName)
{
    return !platform::findSessionProcesses(executableName).isEmpty();
}
