/*
 * Remembers what files, settings, recordings and logs should be like, and compares that with what
 * is there at each audit. For files, `m_files` holds the digests that pass, and `m_known` leads
 * from a digest back to the content, so that a damaged file can be traced to its source. An audit
 * takes what it finds as the new state or removes it, so each breach is reported once.
 */
#include "support/soak/ledger.h"

#include "core/app_settings.h"
#include "core/paths.h"
#include "support/files.h"
#include "support/run.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>

#include <ranges>

namespace {

// Stands among the digests for a file that doesn't exist. With 7 bytes it can't equal an MD5
// digest, which has 16.
constexpr char kMissing[] = "missing";

QByteArray digestOf(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Md5);
}

constexpr qsizetype kPieceToFind = 64; // bytes, where a damaged file goes on past its first difference

QFileInfoList filesIn(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::Files);
}

bool isPlayable(const QString& video)
{
    // Lists the type of each stream. The exit code alone would also accept a file with nothing but
    // sound.
    const RunResult probe
        = run("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv", video});
    return probe.succeeded() && probe.output.contains("video");
}

} // namespace

Ledger::Ledger()
    : m_sanitizerFolder(makeTempFolder())
{
    // Appended, to keep the options already set. Sanitizers read them as a process starts, so this
    // reaches the programs started from here on, whose reports `takeReports` collects.
    for (const char* options : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        qputenv(options, qgetenv(options) + ":log_path=" + QFile::encodeName(m_sanitizerFolder) + "/report");
    // The browser engine of the agent's chat deletes objects by the wrong size.
    qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":new_delete_type_mismatch=0");
}

void Ledger::expectFile(const QString& path, const QByteArray& content)
{
    Expected& expected = m_files[path];
    // Drops all earlier digests, so only this content passes from now on. A new path starts as
    // version 1.
    expected = {{digestOf(content)}, expected.version + 1, 0};
    know(path, QStringLiteral("version %1 of %2").arg(expected.version).arg(path), content);
}

void Ledger::allowFile(const QString& path, const QByteArray& content)
{
    Expected& expected = m_files[path];
    // A path without an expectation may also stay absent. Otherwise the earlier digests remain:
    // after `expectFile` with A and `allowFile` with B, either passes, until an audit settles on
    // the one it finds.
    if (expected.digests.isEmpty())
        expected.digests = {kMissing};
    expected.digests.append(digestOf(content));
    expected.auditsPassed = 0;
    ++expected.version;
    know(path,
         QStringLiteral("version %1 of %2, which may not have replaced the one before")
             .arg(expected.version)
             .arg(path),
         content);
}

void Ledger::forgetFile(const QString& path)
{
    m_files.remove(path);
    m_known.removeIf([&](QMultiHash<QByteArray, Known>::iterator known) { return known->path == path; });
}

void Ledger::noteContent(const QString& path, const QString& what, const QByteArray& content)
{
    // Content known already keeps its first description.
    if (!m_known.contains(digestOf(content)))
        know(path, what, content);
}

void Ledger::know(const QString& path, const QString& what, const QByteArray& content)
{
    // One digest may have several entries, as the same content can belong to several paths.
    m_known.insert(digestOf(content), {path, what, content});
}

QString Ledger::keepOutOfLogs(const QString& secret)
{
    // Listed once, or one leak would be reported twice. Returning the secret lets a caller wrap it
    // where it is used.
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
    // `expected` refers into the map despite the plain `auto`, so the changes below last.
    for (auto [path, expected] : m_files.asKeyValueRange()) {
        const bool exists = QFile::exists(path);
        const QByteArray content = exists ? readFile(path) : QByteArray();
        const QByteArray found = exists ? digestOf(content) : kMissing;
        if (expected.digests.contains(found)) {
            ++expected.auditsPassed;
        } else {
            const QString history
                = expected.auditsPassed == 0
                      ? QStringLiteral("at the first audit since it was expected")
                      : QStringLiteral("after %1 audits that found it whole").arg(expected.auditsPassed);
            breaches.append(exists ? describeDamage(path, content) + "; " + history
                                   : path + " is lost " + history);
        }
        // Settles which of several allowed versions is there, and keeps damage from being reported
        // again.
        expected.digests = {found};
    }
    return breaches;
}

/// Says how the file differs from what it should hold, and where what it holds instead comes from.
QString Ledger::describeDamage(const QString& path, const QByteArray& found) const
{
    QString description = QStringLiteral("%1 is damaged: it has %2 bytes").arg(path).arg(found.size());
    const Known* wanted = nullptr;
    // Tries the newest digest first and takes one whose content is known for this very path. None
    // is found for `kMissing`, or for damage that an earlier audit took over; the comparison is
    // then left out.
    for (const QByteArray& digest : m_files.value(path).digests | std::views::reverse) {
        for (auto known = m_known.constFind(digest); known != m_known.cend() && known.key() == digest;
             ++known) {
            if (known->path == path)
                wanted = &*known;
        }
        if (wanted)
            break;
    }
    if (wanted) {
        const QByteArray& content = wanted->content;
        // Where one content is the start of the other, this is the shorter length: 60 for a file
        // of 100 bytes cut to 60.
        const qsizetype offset = std::ranges::mismatch(found, content).in1 - found.begin();
        description += QStringLiteral(" where %1 has %2, and the first difference is at byte %3")
                           .arg(wanted->what)
                           .arg(content.size())
                           .arg(offset);
        // A chunk lost or repeated shows as the right bytes from the wrong place.
        if (const QByteArray piece = found.mid(offset, kPieceToFind); piece.size() == kPieceToFind) {
            // If bytes 100 to 199 were lost, the difference is typically at byte 100 and the piece
            // is found at 200. A shorter piece isn't sought, as it could match by chance.
            if (const qsizetype from = content.indexOf(piece); from >= 0)
                description += QStringLiteral(", from where it goes on with byte %1 of it").arg(from);
        }
    }
    description += "; " + identify(path, found);

    const QFileInfo file(path);
    description += QStringLiteral("; written %1 s before this audit")
                       .arg(file.lastModified().msecsTo(QDateTime::currentDateTime()) / 1000.0);
    // For "photo.tar.gz" this looks for "photo(*", which finds a copy such as "photo(1).tar.gz".
    const QStringList beside
        = file.dir().entryList({file.fileName().section('.', 0, 0) + "(*"}, QDir::Files | QDir::Hidden);
    if (!beside.isEmpty())
        description += "; beside it: " + beside.join(", ");
    return description;
}

/// Names the content that the ledger knows and that the file holds whole, or else as its start or followed by
/// more. The file's own contents come first, as the same content may have been sent to several places.
QString Ledger::identify(const QString& path, const QByteArray& found) const
{
    // An empty file would count as the start of every known content.
    if (found.isEmpty())
        return "it is empty";
    QStringList own;
    QStringList others;
    const auto add = [&](const Known& known, const QString& description) {
        (known.path == path ? own : others).append(description);
    };
    for (const Known& known : m_known.values(digestOf(found)))
        add(known, known.what);
    // Comparing with every content is left for a file that matches none as a whole.
    if (own.isEmpty() && others.isEmpty()) {
        for (const Known& known : m_known) {
            if (known.content.startsWith(found))
                add(known, QStringLiteral("the first %1 bytes of %2").arg(found.size()).arg(known.what));
            else if (found.startsWith(known.content))
                add(known, QStringLiteral("%1 and %2 bytes more")
                               .arg(known.what)
                               .arg(found.size() - known.content.size()));
        }
    }
    if (own.isEmpty() && others.isEmpty())
        return "it holds no known content, nor the start of one";
    return "it holds " + (own.isEmpty() ? others : own).join(", or ");
}

QStringList Ledger::auditSettings()
{
    QStringList breaches;
    for (auto [key, expected] : m_settings.asKeyValueRange()) {
        const QVariant found = AppSettings::value(key);
        // Stores the found value and compares the one it replaces.
        if (std::exchange(expected, found) != found)
            breaches.append("the setting " + key + " has changed");
    }
    return breaches;
}

QStringList Ledger::auditRecordings()
{
    QStringList breaches;
    const QFileInfoList videos = filesIn(recordingDirectory());
    // With 3 begun and 2 files there, "1 of 3 recordings are lost". More files than begun are no
    // breach.
    if (const int begun = std::exchange(m_recordings, 0); videos.size() < begun)
        breaches.append(QStringLiteral("%1 of %2 recordings are lost").arg(begun - videos.size()).arg(begun));
    for (const QFileInfo& video : videos) {
        if (!isPlayable(video.filePath()))
            breaches.append(
                QStringLiteral("%1 (%2 bytes) does not play").arg(video.fileName()).arg(video.size()));
        // Leaves the folder empty for the count of the next audit.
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
            // The text is in lower case, as is `toHex`, so both forms are found in any case.
            // "2580" is also sought as "32353830".
            const bool shown = text.contains(plain.toLower()) || text.contains(plain.toHex());
            if (shown)
                breaches.append(log.fileName() + " holds the secret " + secret);
            // Drops a secret once it was seen, so the same log doesn't report it at each audit.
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
        // Otherwise the next audit would report it again.
        QFile::remove(report.filePath());
    }
    return reports;
}
