/*
 * Lends a target a folder to write to and checks that what lies around it stays the same. One
 * class plants a neighbour with known content and looks at it again at the end; the other compares
 * the home and temporary directories before and after. Both give their verdict in the destructor,
 * so the object must outlive the code it watches.
 */
#include "fuzz/watched_folder.h"

#include "core/paths.h"
#include "fuzz/fuzz_target.h"
#include "support/files.h"

#include <QCryptographicHash>
#include <QDirIterator>

#include <cstdio>

namespace {

// Without Hidden and System, a dotfile, a socket or a dangling link would go unseen.
constexpr auto kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
constexpr char kSecret[] = "not to be touched";

// Sorted by name, so that the destructor can compare with a fixed list.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(kEverything, QDir::Name);
}

} // namespace

WatchedFolder::WatchedFolder()
{
    check(qEnvironmentVariableIsSet("TARNIX_SANDBOX"), "a target that writes files runs in tools/sandbox");
    check(m_surroundings.isValid() && QDir().mkpath(path()), "there is a folder to write to");
    writeFile(neighbour(), kSecret);
}

WatchedFolder::~WatchedFolder()
{
    check(namesIn(m_surroundings.path()) == QStringList{"outside"}
              && namesIn(m_surroundings.filePath("outside")) == QStringList{"inside", "secret"}
              && readFile(neighbour()) == kSecret,
          "nothing outside the folder changes");
}

void WatchedFolder::addLinkOut(const QString& name) const
{
    // Points at the directory above, so a path through the link leads to the neighbour.
    QFile::link(m_surroundings.filePath("outside"), path() + '/' + name);
}

QStringList WatchedFolder::entries() const
{
    QStringList found;
    // Links are listed but not followed, otherwise the one that leads out would be walked too. The
    // extra 1 drops the slash: below "/t/in", "/t/in/a/b" becomes "a/b".
    for (QDirIterator entry(path(), kEverything, QDirIterator::Subdirectories); entry.hasNext();)
        found.append(entry.next().mid(path().size() + 1));
    found.sort();
    return found;
}

WatchedSurroundings::WatchedSurroundings()
    : m_before(take())
{
}

WatchedSurroundings::~WatchedSurroundings()
{
    const QMap<QString, QByteArray> after = take();
    for (const QString& path : QStringList(m_before.keys()) + after.keys()) {
        if (m_before.value(path, "missing") != after.value(path, "missing"))
            std::fprintf(stderr, "Changed by the input: %s\n", qPrintable(path));
    }
    check(after == m_before, "nothing outside the lent folders changes");
}

QMap<QString, QByteArray> WatchedSurroundings::take()
{
    const QStringList settings{configFilePath(), configFilePath() + ".lock"};
    QMap<QString, QByteArray> entries;
    for (const QString& root : {QDir::homePath(), QDir::tempPath()}) {
        for (QDirIterator entry(root, kEverything, QDirIterator::Subdirectories); entry.hasNext();) {
            const QFileInfo found = entry.nextFileInfo();
            // The fuzzer keeps its own notes there as it merges corpora.
            if (settings.contains(found.filePath()) || found.fileName().startsWith("libFuzzerTemp."))
                continue;
            // Directories, links and special files get an empty value, so only their presence is
            // compared. Hence the report's default of "missing", which tells an absent path from
            // one of these.
            entries[found.filePath()]
                = found.isFile() && !found.isSymLink()
                      ? QCryptographicHash::hash(readFile(found.filePath()), QCryptographicHash::Sha256)
                      : QByteArray();
        }
    }
    return entries;
}
