#include "fuzz/watched_folder.h"

#include "fuzz/fuzz_target.h"
#include "support/files.h"

#include <QDirIterator>

namespace {

constexpr auto kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
constexpr char kSecret[] = "not to be touched";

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
    QFile::link(m_surroundings.filePath("outside"), path() + '/' + name);
}

QStringList WatchedFolder::entries() const
{
    QStringList found;
    for (QDirIterator entry(path(), kEverything, QDirIterator::Subdirectories); entry.hasNext();)
        found.append(entry.next().mid(path().size() + 1));
    found.sort();
    return found;
}
