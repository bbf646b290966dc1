// TARNIX_KILLS kills (100), seeded from TARNIX_KILLS_SEED (1) and their number. Each ends Tarnix or the
// stick with SIGKILL at a random moment of a backup commit, a transfer, a shared-folder write or a settings
// change, starts it again, and holds the disk against what had been reported done.

#include "core/app_settings.h"
#include "core/paths.h"
#include "platform/process.h"
#include "support/bench.h"
#include "support/files.h"
#include "support/login/fake_login_manager.h"
#include "support/soak/ledger.h"
#include "support/soak/stick_user.h"
#include "support/wait.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>

namespace {

constexpr auto kMaxDelayOfKill = 1500ms; // about the time that the longest file takes on the slow line
constexpr char kIndexName[] = "Tarnix-Backup.repo";

/// As the program writes it: a mark, the digest of the body, and the body.
bool isWholeConfig(const QByteArray& content)
{
    constexpr qsizetype kMarkSize = 8;
    const QByteArray digest = content.mid(kMarkSize, 32);
    return content.startsWith("TARNCFG1")
           && digest == QCryptographicHash::hash(content.mid(kMarkSize + 32), QCryptographicHash::Sha256);
}

/// The digest of each file in the home folder, but for the program's own and what the desktop's services
/// keep for themselves.
QMap<QString, QByteArray> homeFiles(const QStringList& leaveOut)
{
    QMap<QString, QByteArray> files;
    for (QDirIterator file(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
         file.hasNext();) {
        const QString path = file.next();
        if (std::ranges::none_of(leaveOut, [&](const QString& folder) {
                return path == folder || path.startsWith(folder + '/');
            }))
            files[path] = QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
    }
    return files;
}

int option(const char* name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

void report(const QString& line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

class Kills {
public:
    explicit Kills(quint32 seed)
        : m_seed(seed)
    {
    }

    void run(int kills);

    int lost = 0;
    int unreadable = 0;
    int failed = 0;

private:
    enum class Work { BackUp, Transfer, WriteSharedFile, ChangeSetting };
    static constexpr std::array kWorkNames{"a backup", "a transfer", "a shared-folder write",
                                           "a settings change"};

    void prepare();
    void killOnce(int number);
    void strike(Work work, bool ofStick);
    void restartProgram();
    void settle();
    void check();
    QStringList unreadableFiles() const;
    /// Each change is reported once.
    QStringList changedOutside();
    void recover();

    const quint32 m_seed;
    QRandomGenerator m_random;
    Ledger m_ledger;
    FakeLoginManager m_computer;
    RunningTarnix m_tarnix;
    StickUser m_user{"Pocket", "text", "quiethorse7", false, m_tarnix, m_ledger, m_random};
    std::optional<StickUser::SettingChange> m_settingAsked;
    /// The program's, the lent ones, and those of the desktop's services: folders or files.
    QStringList m_ownFolders;
    QMap<QString, QByteArray> m_homeFiles;
};

void Kills::run(int kills)
{
    prepare();
    for (int number = 1; number <= kills; ++number) {
        QElapsedTimer clock;
        clock.start();
        QString story = "the way to the picture";
        try {
            m_random = QRandomGenerator({m_seed, quint32(number)});
            m_user.plug();
            m_user.enterAlone(); // straight to its password: a kill must not cost the binding
            m_user.unlock();
            m_user.watch();
            const auto work = Work(m_random.bounded(int(kWorkNames.size())));
            const bool ofStick = m_random.bounded(2);
            story = QStringLiteral("%1, then a kill of %2")
                        .arg(kWorkNames[int(work)], ofStick ? "the stick" : "Tarnix");
            strike(work, ofStick);
            settle();
            check();
        } catch (const std::runtime_error& error) {
            ++failed;
            report(QStringLiteral("FAILED: seed %1 kill %2, %3: %4")
                       .arg(m_seed)
                       .arg(number)
                       .arg(story, error.what()));
            recover();
        }
        report(QStringLiteral("seed %1 kill %2 (%3 ms): %4")
                   .arg(m_seed)
                   .arg(number)
                   .arg(clock.elapsed())
                   .arg(story));
    }
    // The way to the picture at each kill's start shows that the kill before it cost no binding; this is that
    // of the last.
    try {
        m_user.plug();
        m_user.enterAlone();
        m_user.unlock();
        m_user.watch();
        m_user.pull();
    } catch (const std::runtime_error& error) {
        ++lost;
        report(QStringLiteral("LOST: the binding, after the last kill: %1").arg(error.what()));
    }
}

/// Binds the stick, gives the shared folder its file, and notes what lies outside the lent folders.
void Kills::prepare()
{
    m_user.bind();
    m_user.unlock();
    m_user.watch();
    m_user.readSharedFile();
    if (const QStringList errors = m_user.finishJobs(); !errors.isEmpty())
        throw std::runtime_error("the first shared file: " + errors.join(", ").toStdString());
    m_user.pull();

    for (QDirIterator file(dataRootDir(), {"*.binding"}, QDir::Files, QDirIterator::Subdirectories);
         file.hasNext();) {
        const QString path = file.next();
        m_ledger.expectFile(path, readFile(path));
    }
    // Beside each lent folder, and in the home folder.
    QStringList neighbours{QDir::homePath() + "/Documents/letter.txt"};
    for (const QString& folder : m_user.lentFolders())
        neighbours.append(folder + ".beside");
    for (const QString& path : neighbours) {
        QDir().mkpath(QFileInfo(path).path());
        const QByteArray content = noise(4096, qHash(path));
        writeFile(path, content);
        m_ledger.expectFile(path, content);
    }
    // The file chooser keeps the folders it has shown in Qt's settings.
    m_ownFolders = m_user.lentFolders()
                   + QStringList{dataRootDir(), QDir::homePath() + "/.cache",
                                 QDir::homePath() + "/.config/QtProject.conf"};
    m_homeFiles = homeFiles(m_ownFolders);
}

void Kills::strike(Work work, bool ofStick)
{
    m_settingAsked.reset();
    switch (work) {
    case Work::BackUp:
        m_user.backUp();
        break;
    case Work::Transfer:
        m_user.transfer();
        m_user.chooseFolder();
        break;
    case Work::WriteSharedFile:
        m_user.writeSharedFile();
        break;
    case Work::ChangeSetting:
        m_settingAsked = m_user.startTogglingSound();
        break;
    }
    const std::chrono::milliseconds delay(m_random.bounded(int(kMaxDelayOfKill.count())));
    std::ignore = waitUntil([] { return false; }, delay);
    if (ofStick) {
        m_user.killStick();
    } else {
        restartProgram();
    }
}

void Kills::restartProgram()
{
    if (const qint64 pid = m_tarnix.pid())
        platform::killProcess(pid);
    if (!waitUntil([&] { return m_tarnix.pid() == 0; }))
        throw std::runtime_error("Tarnix does not end");
    m_ledger.excuseRecordings();
    m_tarnix.start({"-auto_run"});
}

/// Waits for the work's end, whatever it was, and for the program to let the stick go.
void Kills::settle()
{
    m_user.finishJobs();
    m_user.pull();
    m_tarnix.await("the window to close", [&] {
        if (m_tarnix.shows("NmDialog"))
            m_tarnix.pressKeys("NmDialog", {"Escape"});
        return m_tarnix.shows("#devStateLabel=Not Connected") && !m_tarnix.shows("os_form")
               && !m_tarnix.shows("QDialog");
    });
}

void Kills::check()
{
    QStringList breaches;
    if (m_settingAsked) {
        // Either as it was or as asked, and from now on as it is.
        const auto [key, before, asked] = *m_settingAsked;
        const QVariant found = AppSettings::value(key);
        if (found != before && found != QVariant(asked))
            breaches.append("the setting " + key + " is lost");
        // The program writes it within a millisecond or two of the click, which a kill from here seldom
        // catches: SettingsFile.SurvivesAKillDuringAWrite kills a writer of its own in the middle of its
        // writes.
        report(found == before ? "the setting was as before" : "the setting was as asked");
        m_ledger.expectSetting(key, found);
    }
    breaches += m_ledger.audit();
    breaches += changedOutside();
    lost += int(breaches.size());
    for (const QString& breach : breaches)
        report("LOST: " + breach);

    const QStringList damaged = unreadableFiles();
    unreadable += int(damaged.size());
    for (const QString& file : damaged)
        report("UNREADABLE: " + file);
}

/// The backup index and the settings, which must read; a damaged one that was set aside counts too. The stick
/// opens its repository by name, which the index need not hold.
QStringList Kills::unreadableFiles() const
{
    QStringList damaged;
    if (const QString index = defaultBackupDir() + '/' + kIndexName; QFile::exists(index)) {
        QStringList ids;
        QDataStream stream(readFile(index));
        stream >> ids;
        if (stream.status() != QDataStream::Ok || !stream.atEnd())
            damaged.append(index);
    }
    for (const QString& aside : QDir(defaultBackupDir()).entryList({QString(kIndexName) + ".damaged-*"}))
        damaged.append(aside);
    for (const QString& aside : QDir(dataRootDir()).entryList({"config.bin.damaged-*"}))
        damaged.append(aside);
    if (QFile::exists(configFilePath()) && !isWholeConfig(readFile(configFilePath())))
        damaged.append(configFilePath());
    return damaged;
}

/// Whatever the kill, nothing in the home folder changes but in the lent folders and the program's own.
QStringList Kills::changedOutside()
{
    QStringList breaches;
    const QMap<QString, QByteArray> now = homeFiles(m_ownFolders);
    for (const auto& [path, digest] : m_homeFiles.asKeyValueRange()) {
        if (now.value(path) != digest)
            breaches.append(now.contains(path) ? "changed outside the lent folders: " + path
                                               : "removed outside the lent folders: " + path);
    }
    for (const QString& path : now.keys()) {
        if (!m_homeFiles.contains(path))
            breaches.append("made outside the lent folders: " + path);
    }
    m_homeFiles = now;
    return breaches;
}

void Kills::recover()
{
    m_user.pull();
    m_user.finishJobs();
    restartProgram();
}

} // namespace

int runBench()
{
    Kills kills(quint32(option("TARNIX_KILLS_SEED", 1)));
    const int count = option("TARNIX_KILLS", 100);
    kills.run(count);
    printFigure("kills", count);
    printFigure("kills_lost", kills.lost);
    printFigure("kills_unreadable", kills.unreadable);
    printFigure("kills_failed", kills.failed);
    return kills.lost == 0 && kills.unreadable == 0 && kills.failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
