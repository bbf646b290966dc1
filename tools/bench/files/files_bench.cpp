// How much of a paced USB line each file service fills with the content of one large file, from
// the stick's first call to its last reply, and how much memory a very large transfer takes.
// TARNIX_BENCH_FIGURES, a list of figures separated by commas, measures those alone. The files lie in
// the temporary folder, on its disk, unless TARNIX_BENCH_FOLDER names another place for them, such as a
// memory file system, which leaves the disk out of the figures.

#include "platform/confined_folder.h"
#include "services/files/write_behind.h"
#include "support/bench.h"
#include "support/files.h"
#include "support/lent_folders/lent_folders.h"

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <thread>

namespace {

constexpr qint64 kMiB = 1 << 20;
constexpr int kRounds = 3;

bool isWanted(const QByteArray& figure)
{
    const QByteArray wanted = qgetenv("TARNIX_BENCH_FIGURES");
    return wanted.isEmpty() || wanted.split(',').contains(figure);
}

QString makeFile(const QString& folder, qint64 size)
{
    QFile file(folder + "/large.bin");
    const QByteArray block = noise(kMiB);
    file.open(QIODevice::WriteOnly);
    for (qint64 written = 0; written < size; written += kMiB) {
        if (file.write(block) != kMiB)
            throw std::runtime_error("the disk is full");
    }
    return file.fileName();
}

QString makeWorkFolder()
{
    const QString base = qEnvironmentVariable("TARNIX_BENCH_FOLDER");
    if (base.isEmpty())
        return makeTempFolder();
    QTemporaryDir folder(base + "/bench_files-XXXXXX");
    folder.setAutoRemove(false);
    if (!folder.isValid())
        throw std::runtime_error("TARNIX_BENCH_FOLDER cannot hold a folder");
    return folder.path();
}

class Workload {
public:
    Workload(double lineRate, qint64 size)
        : m_lineSeconds(size / lineRate)
        , m_size(size)
        , m_file(makeFile(m_folder, size))
        , m_host(m_folder, {{"lineRate", lineRate}})
    {
    }
    ~Workload() { QDir(m_folder).removeRecursively(); }

    void readShared() { m_host.run("share-read", {{"id", "/large.bin"}}); }
    void backUp() { m_host.run("backup-write", {{"repo", "repo"}, {"name", "blob"}, {"from", m_file}}); }

    void sendToStick()
    {
        m_host.userChooses({m_file});
        m_host.run("transfer-import", {});
    }

    void sendToHost()
    {
        m_host.userChooses({m_folder});
        m_host.run("transfer-export", {{"from", m_file}});
    }

    /// What the disk allows: the file written at the line rate and handed to the disk as the file services
    /// do, and synced, with nothing else on the way.
    void writeToDisk()
    {
        using Clock = std::chrono::steady_clock;
        constexpr qint64 kBlock = 64 * 1024;
        const QByteArray block = noise(kBlock);
        const platform::ConfinedFolder folder(m_folder);
        const auto path = platform::ConfinedPath::parse("/large(1).bin");
        platform::RegularFile file = folder.openFile(path, platform::ConfinedFolder::Open::CreateNew);
        WriteBehind writeBehind;
        const Clock::time_point start = Clock::now();
        for (qint64 written = 0; written < m_size; written += kBlock) {
            file.writeAt(written, block);
            writeBehind.wrote(file, written + kBlock);
            std::this_thread::sleep_until(
                start
                + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(written * m_lineSeconds / m_size)));
        }
        file.syncAndClose();
    }

    double lineShare(void (Workload::*work)())
    {
        std::vector<double> seconds;
        for (int round = 0; round < kRounds; ++round) {
            seconds.push_back(secondsTaken([&] { (this->*work)(); }));
            QFile::remove(m_folder + "/large(1).bin");
            QDir(m_folder + "/repo").removeRecursively();
        }
        return m_lineSeconds / median(seconds);
    }

private:
    const double m_lineSeconds;
    const qint64 m_size;
    const QString m_folder = makeWorkFolder();
    const QString m_file;
    LentFolders m_host;
};

void printLineShares(double lineRate, qint64 size, const QByteArray& suffix)
{
    const QByteArray names[]
        = {"share_read_line_share" + suffix, "transfer_line_share" + suffix, "backup_line_share" + suffix};
    if (std::ranges::none_of(names, isWanted))
        return;
    Workload workload(lineRate, size);
    if (isWanted(names[0]))
        printFigure(names[0], workload.lineShare(&Workload::readShared));
    if (isWanted(names[1])) {
        const double toStick = workload.lineShare(&Workload::sendToStick);
        const double toHost = workload.lineShare(&Workload::sendToHost);
        std::fprintf(stderr, "%s: %.3g to the stick, %.3g to the host\n", names[1].constData(), toStick,
                     toHost);
        printFigure(names[1], std::min(toStick, toHost));
    }
    if (isWanted(names[2]))
        printFigure(names[2], workload.lineShare(&Workload::backUp));
    // The paths to the host end with a sync, which waits for the disk.
    if (isWanted(names[1]) || isWanted(names[2]))
        std::fprintf(stderr, "disk_line_share%s %.3g (the disk alone, written to as the file services do)\n",
                     suffix.constData(), workload.lineShare(&Workload::writeToDisk));
}

void printMemoryGrowth(double lineRate, const QByteArray& suffix)
{
    if (!isWanted("transfer_memory_growth_mib" + suffix))
        return;
    Workload workload(lineRate, 1024 * kMiB);
    std::ofstream("/proc/self/clear_refs") << "5"; // starts the peak afresh, at what is resident now
    const double before = statusMiB("VmRSS:");
    workload.sendToStick();
    workload.sendToHost();
    printFigure("transfer_memory_growth_mib" + suffix, statusMiB("VmHWM:") - before);
}

} // namespace

int runBench()
{
    printMemoryGrowth(SimulatedStick::kUsb3Rate, "");
    printMemoryGrowth(SimulatedStick::kUsb2Rate, "_usb2");
    printLineShares(SimulatedStick::kUsb2Rate, 96 * kMiB, "");
    printLineShares(SimulatedStick::kUsb3Rate, 256 * kMiB, "_usb3");
    return 0;
}
