#include "support/soak/ledger.h"

#include "core/app_settings.h"
#include "core/paths.h"
#include "support/files.h"
#include "support/run.h"

#include <QCryptographicHash>
#include <QDir>

namespace {

constexpr char kMissing[] = "missing";

QByteArray digestOf(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Md5);
}

QByteArray digestOfFile(const QString& path)
{
    return QFile::exists(path) ? digestOf(readFile(path)) : kMissing;
}

QFileInfoList filesIn(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::Files);
}

bool isPlayable(const QString& video)
{
    const RunResult probe
        = run("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv", video});
    return probe.succeeded() && probe.output.contains("video");
}

} // namespace

Ledger::Ledger()
    : m_sanitizerFolder(makeTempFolder())
{
    for (const char* options : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        qputenv(options, qgetenv(options) + ":log_path=" + QFile::encodeName(m_sanitizerFolder) + "/report");
    // The browser engine of the agent's chat deletes objects by the wrong size.
    qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":new_delete_type_mismatch=0");
}

void Ledger::expectFile(const QString& path, const QByteArray& content)
{
    m_files[path] = {digestOf(content)};
}

void Ledger::allowFile(const QString& path, const QByteArray& content)
{
    m_files[path] = m_files.value(path, {kMissing}) << digestOf(content);
}

QString Ledger::keepOutOfLogs(const QString& secret)
{
    if (!m_secrets.contains(secret))
        m_secrets.append(secret);
    return secret;
}

QStringList Ledger::audit()
{
    return takeReports() + auditFiles() + auditSettings() + auditRecordings() + auditLogs();
}

QStringList Ledger::auditFiles()
{
    QStringList breaches;
    for (auto [path, allowed] : m_files.asKeyValueRange()) {
        const QByteArray found = digestOfFile(path);
        if (!allowed.contains(found))
            breaches.append(path + (found == kMissing ? " is lost" : " is damaged"));
        allowed = {found};
    }
    return breaches;
}

QStringList Ledger::auditSettings()
{
    QStringList breaches;
    for (auto [key, expected] : m_settings.asKeyValueRange()) {
        const QVariant found = AppSettings::value(key);
        if (std::exchange(expected, found) != found)
            breaches.append("the setting " + key + " has changed");
    }
    return breaches;
}

QStringList Ledger::auditRecordings()
{
    QStringList breaches;
    const QFileInfoList videos = filesIn(recordingDirectory());
    if (const int begun = std::exchange(m_recordings, 0); videos.size() < begun)
        breaches.append(QStringLiteral("%1 of %2 recordings are lost").arg(begun - videos.size()).arg(begun));
    for (const QFileInfo& video : videos) {
        if (!isPlayable(video.filePath()))
            breaches.append(
                QStringLiteral("%1 (%2 bytes) does not play").arg(video.fileName()).arg(video.size()));
        QFile::remove(video.filePath());
    }
    return breaches;
}

QStringList Ledger::auditLogs()
{
    QStringList breaches;
    for (const QFileInfo& log : filesIn(logDir())) {
        const QByteArray text = readFile(log.filePath()).toLower();
        m_secrets.removeIf([&](const QString& secret) {
            const QByteArray plain = secret.toUtf8();
            const bool shown = text.contains(plain.toLower()) || text.contains(plain.toHex());
            if (shown)
                breaches.append(log.fileName() + " holds the secret " + secret);
            return shown;
        });
    }
    return breaches;
}

QStringList Ledger::takeReports() const
{
    QStringList reports;
    for (const QFileInfo& report : filesIn(m_sanitizerFolder) + filesIn(crashDumpDir())) {
        reports.append(report.fileName() + ":\n" + readFile(report.filePath()));
        QFile::remove(report.filePath());
    }
    return reports;
}
