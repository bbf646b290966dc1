#include "support/soak/census.h"

#include "support/files.h"

#include <QDir>
#include <QRegularExpression>

#include <filesystem>

namespace {

// Qt's pools grow to a bound and keep idle threads for half a minute, and so does the browser engine's. One
// that is stuck shows as a hang at the next quit.
const QStringList kPooledThreads{"Thread (pooled)", "ThreadPoolForeg", "ThreadPoolBackg"};
// Each of Qt's threads, pooled ones too, wakes its event loop through a descriptor of its own, which comes
// and goes with the thread: one such descriptor is left out for each pooled thread.
const QString kQtPooledThread = "Thread (pooled)";
const QString kEventLoopWakeUp = "anon_inode:[eventfd]";
// The browser engine's databases keep their journal open while they write, which they do in their own time.
const QRegularExpression kEngineJournal("/WebView/.*-journal$");

QStringList entriesOf(const QString& folder)
{
    QStringList paths;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        paths.append(folder + '/' + name);
    return paths;
}

/// Such as "socket:[]", without the numbers that differ each time, nor the random end of a name in shared
/// memory.
QString kindOfDescriptor(const QString& path)
{
    static const QRegularExpression kNumber("[0-9]+");
    static const QRegularExpression kSharedMemory("^(/dev/shm/.*\\.)\\w+");
    std::error_code closedMeanwhile;
    return QString(std::filesystem::read_symlink(path.toStdString(), closedMeanwhile).c_str())
        .replace(kSharedMemory, "\\1")
        .remove(kNumber);
}

} // namespace

Census::Census(qint64 pid)
{
    const QString process = "/proc/" + QString::number(pid);
    for (const QString& thread : entriesOf(process + "/task"))
        m_threads.append(readFile(thread + "/comm").trimmed());
    const qsizetype pooledWakeUps = m_threads.count(kQtPooledThread);
    m_threads.removeIf([](const QString& name) { return kPooledThreads.contains(name); });
    for (const QString& descriptor : entriesOf(process + "/fd"))
        m_descriptors.append(kindOfDescriptor(descriptor));
    for (qsizetype wakeUp = 0; wakeUp < pooledWakeUps; ++wakeUp)
        m_descriptors.removeOne(kEventLoopWakeUp);
    m_descriptors.removeIf([](const QString& path) { return path.contains(kEngineJournal); });
}

Census::Growth Census::over(const Census& earlier) const
{
    const auto beyond = [](QStringList names, const QStringList& before) {
        for (const QString& name : before)
            names.removeOne(name);
        return names;
    };
    return {beyond(m_threads, earlier.m_threads), beyond(m_descriptors, earlier.m_descriptors)};
}
