/*
 * Checks which module files ProgramModule agrees to load, how it names the reason for a refusal,
 * and that code once loaded does not depend on its file any more. The modules built beside the
 * test program stand for those present at its start, and copies made during a test stand for an
 * upgrade; the same foreign module gets a different state in the two places. Modules of another
 * build abort the process when loaded, so a wrong decision ends the whole run instead of failing
 * one expectation.
 */
#include "platform/program_module.h"
#include "support/log_capture.h"
#include "support/support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using platform::ModuleState;
using platform::ProgramModule;

namespace {

using Answer = int();

// Takes the file name from ProgramModule itself, so that the tests put files exactly where it will
// look.
QString moduleFile(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(ProgramModule::fileName(name));
}

/// The test modules, copied now, after this program started: as an upgrade would install them.
QString folderInstalledSinceStart()
{
    const QString folder = makeTempFolder();
    for (const QString kind : {"same", "another"}) {
        const QString name = "tarnix_test_module_" + kind;
        EXPECT_TRUE(
            QFile::copy(moduleFile(QCoreApplication::applicationDirPath(), name), moduleFile(folder, name)));
    }
    return folder;
}

TEST(ProgramModule, LoadsOnlyAModuleOfItsOwnBuild)
{
    // Those beside the program were there before it started: any other is the installation's damage.
    const std::pair<const char*, ModuleState> cases[] = {
        {"tarnix_test_module_same", ModuleState::Usable},
        {"tarnix_test_module_another", ModuleState::Damaged},
        {"tarnix_test_module_unmarked", ModuleState::Damaged},
        {"tarnix_test_module_cut", ModuleState::Damaged},
        {"tarnix_test_module_absent", ModuleState::Missing},
    };
    for (const auto& [name, state] : cases) {
        const ProgramModule module(name);
        EXPECT_EQ(module.state(), state) << name;
        // Asked of refused and missing modules too: they must answer with null, not fail.
        Answer* const answer = module.function<Answer>("tarnixTestAnswer");
        if (state == ModuleState::Usable) {
            ASSERT_NE(answer, nullptr) << name;
            EXPECT_EQ(answer(), 42);
        } else {
            EXPECT_EQ(answer, nullptr) << name;
        }
    }
}

TEST(ProgramModule, SaysThatTarnixWasUpdatedOnlyOfAModuleInstalledSinceItStarted)
{
    const QString folder = folderInstalledSinceStart();
    // Being newer than the program does not count against a module whose build matches.
    EXPECT_EQ(ProgramModule("tarnix_test_module_same", folder).state(), ModuleState::Usable);
    // The same module beside the program is Damaged. Here the copy is newer than the program's
    // start, so an upgrade explains the mismatch.
    EXPECT_EQ(ProgramModule("tarnix_test_module_another", folder).state(), ModuleState::OfAnotherBuild);
}

TEST(ProgramModule, SaysOnceThatAModuleIsOfAnotherBuild)
{
    const QString folder = folderInstalledSinceStart();
    const LogCapture log;
    // Two objects with two lookups each give four occasions to log. One line in all means that the
    // memory of having said it outlives the ProgramModule object.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ProgramModule module("tarnix_test_module_another", folder);
        EXPECT_EQ(module.function<Answer>("tarnixTestAnswer"), nullptr);
        EXPECT_EQ(module.function<Answer>("tarnixTestAnswer"), nullptr);
    }
    EXPECT_EQ(log.count("another build of Tarnix"), 1) << qPrintable(log.text());
}

TEST(ProgramModule, KeepsRunningWhatItLoadedWhenTheFileIsWrittenOverInPlace)
{
    const QString folder = folderInstalledSinceStart();
    const QString path = moduleFile(folder, "tarnix_test_module_same");
    const ProgramModule module("tarnix_test_module_same", folder);
    Answer* const answer = module.function<Answer>("tarnixTestAnswer");
    ASSERT_NE(answer, nullptr);

    // As an installation that writes into the same file does: the same inode, first cut short, then other
    // bytes.
    const QByteArray size(int(QFileInfo(path).size()), '\0');
    const int file = ::open(qPrintable(path), O_WRONLY | O_TRUNC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, size.constData(), size_t(size.size())), size.size());
    ::close(file);

    // The pointer was resolved before the write. Had the code been mapped from this very inode,
    // the call could fault on the pages cut off or run the zeros.
    EXPECT_EQ(answer(), 42);
    // A lookup made after the write must still find the symbol in what was loaded.
    EXPECT_EQ(module.function<Answer>("tarnixTestAnswer")(), 42);
}

TEST(ProgramModule, LoadsOnlyTheBytesThatItCheckedWhileTheFileIsReplacedByRenames)
{
    const QString folder = folderInstalledSinceStart();
    const QByteArray ours = QFile::encodeName(moduleFile(folder, "tarnix_test_module_same"));
    const QByteArray theirs = QFile::encodeName(moduleFile(folder, "tarnix_test_module_another"));
    const QByteArray staged = QFile::encodeName(folder + "/staged");

    // Each load under a name of its own, as a name that was loaded once is never opened again.
    constexpr int kLoads = 1000;
    std::vector<QByteArray> targets;
    for (int load = 0; load < kLoads; ++load)
        targets.push_back(
            QFile::encodeName(moduleFile(folder, "tarnix_test_module_swapped_" + QString::number(load))));

    // Another build's module ends this program as soon as its initialiser runs.
    std::atomic_int loading = -1;
    std::atomic_int swapping = -1; // the load whose file the installer has replaced once at least
    std::atomic_bool done = false;
    std::thread installer([&] {
        // Alternates between the two builds. A hard link followed by a rename swaps the target in
        // one step, so the name never disappears while the loader opens it.
        for (bool next = false; !done; next = !next) {
            const int load = loading;
            if (load >= 0 && ::link((next ? theirs : ours).constData(), staged.constData()) == 0
                && ::rename(staged.constData(), targets[size_t(load)].constData()) == 0)
                swapping = load;
            ::unlink(staged.constData()); // left where the target was that file already
        }
    });
    int usable = 0;
    int refused = 0;
    for (int load = 0; load < kLoads; ++load) {
        // The target must exist before its number is published in loading, since the loader
        // expects a file there and the installer starts replacing it at once.
        ASSERT_EQ(::link(ours.constData(), targets[size_t(load)].constData()), 0);
        loading = load;
        // Spins until the installer has replaced this file at least once, so that the load really
        // runs amid the renames.
        while (swapping != load) {}
        const ProgramModule module("tarnix_test_module_swapped_" + QString::number(load), folder);
        if (Answer* const answer = module.function<Answer>("tarnixTestAnswer")) {
            EXPECT_EQ(answer(), 42);
            ++usable;
        } else {
            // A refusal must blame the other build. Another state would mean that the loader had
            // seen a missing or half-made file.
            EXPECT_EQ(module.state(), ModuleState::OfAnotherBuild);
            ++refused;
        }
    }
    // The installer loops until it sees this, so the flag must be set before the join.
    done = true;
    installer.join();
    // Both outcomes must have happened, or the loads never met both files and the loop proved
    // nothing.
    EXPECT_GT(usable, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
