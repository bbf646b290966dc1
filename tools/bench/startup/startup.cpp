// startup_vs_empty: the time until the main window is on the screen, over that of an empty Qt window.
// idle_cpu_share:   the share of one core that Tarnix takes with a running stick attached and no window open.
// idle_rss_mib:      Tarnix's resident memory a minute after its start, with that stick and no window open;
// idle_rss_vs_empty: the same, over that of the empty window once it is painted.
// Standard error has the medians of the start-up times, and what the two resident sizes are made of.

#include "support/bench.h"
#include "support/program/running_tarnix.h"
#include "support/security/stick_security.h"
#include "support/support.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <ctime>
#include <map>

namespace {

constexpr int kRounds = 9;
constexpr auto kSettlingTime = 3s;
constexpr auto kIdleTime = 10s;
constexpr auto kIdleRssAge = 60s;
constexpr int kLargestMappings = 8;

void require(bool condition, const char* what)
{
    if (!condition)
        qFatal("gave up waiting for %s", what);
}

void rest(std::chrono::milliseconds time)
{
    std::ignore = waitUntil([] { return false; }, time);
}

/// Both windows are light there, and the desktop is not.
bool isWindowPainted()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint spot = screen->geometry().center() + QPoint(400, 300);
    return screen->grabWindow(0, spot.x(), spot.y(), 1, 1).toImage().pixelColor(0, 0).lightness() > 200;
}

/// Writes to standard error the resident MiB of the process's largest mappings, by file, with the
/// anonymous ones (heap, stacks, buffers) together.
void describeResidentMemory(const char* program, qint64 pid)
{
    QFile smaps(QString("/proc/%1/smaps").arg(pid));
    require(smaps.open(QIODevice::ReadOnly), "the memory map");
    std::map<QString, double> residentMiB;
    QString mapping;
    for (QByteArray line = smaps.readLine(); !line.isEmpty(); line = smaps.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-')) {
            const QString path = fields.size() > 5 ? QString::fromUtf8(fields[5]) : QString();
            mapping = path.startsWith('/') ? path.section('/', -1) : "anonymous";
        } else if (fields[0] == "Rss:") {
            residentMiB[mapping] += fields[1].toDouble() / 1024;
        }
    }
    std::vector<std::pair<double, QString>> largest;
    for (const auto& [name, mib] : residentMiB)
        largest.emplace_back(mib, name);
    std::ranges::sort(largest, std::greater{});
    largest.resize(std::min<size_t>(largest.size(), kLargestMappings));
    std::fprintf(stderr, "%s, resident MiB:", program);
    for (const auto& [mib, name] : largest)
        std::fprintf(stderr, " %s %.1f", qPrintable(name), mib);
    std::fprintf(stderr, "\n");
}

/// The seconds until the program's window is painted, and its resident memory then.
std::pair<double, double> untilPainted(const QString& program, bool describeMemory = false)
{
    QProcess process;
    process.setProcessEnvironment(SimulatedStick::hostEnvironment());
    const double seconds = secondsTaken([&] {
        process.start(programPath(program));
        require(waitUntil(isWindowPainted), "the window");
    });
    const double residentMiB = statusMiB("VmRSS:", std::to_string(process.processId()));
    if (describeMemory)
        describeResidentMemory(qPrintable(program + ", painted"), process.processId());
    process.terminate();
    require(process.waitForFinished() && waitUntil(std::not_fn(isWindowPainted)), "the window to go");
    return {seconds, residentMiB};
}

double processorSeconds(qint64 pid)
{
    clockid_t clock{};
    timespec used{};
    require(clock_getcpuclockid(pid_t(pid), &clock) == 0 && clock_gettime(clock, &used) == 0, "Tarnix");
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

double startupRatio()
{
    std::vector<double> tarnix, empty;
    for (int round = 0; round < kRounds; ++round) {
        tarnix.push_back(untilPainted("Tarnix").first);
        empty.push_back(untilPainted("empty_window").first);
    }
    std::fprintf(stderr, "start-up: %.0f ms, empty: %.0f ms\n", median(tarnix) * 1e3, median(empty) * 1e3);
    return median(tarnix) / median(empty);
}

struct IdleFigures {
    double cpuShare = 0;
    double residentMiB = 0;
};

IdleFigures idleFigures()
{
    const SimulatedStick stick(QJsonObject{{"mode", "os"}});
    bindToThisHost(stick);
    const auto started = std::chrono::steady_clock::now();
    const RunningTarnix tarnix;
    tarnix.waitFor("#enterButton");
    tarnix.click("form #closeButton");
    tarnix.click("DismissDialog #confirmButton");
    tarnix.waitUntilGone("form");
    rest(kSettlingTime);

    IdleFigures figures;
    const double before = processorSeconds(tarnix.pid());
    const double seconds = secondsTaken([] { rest(kIdleTime); });
    figures.cpuShare = (processorSeconds(tarnix.pid()) - before) / seconds;

    rest(std::chrono::duration_cast<std::chrono::milliseconds>(started + kIdleRssAge
                                                               - std::chrono::steady_clock::now()));
    figures.residentMiB = statusMiB("VmRSS:", std::to_string(tarnix.pid()));
    describeResidentMemory("Tarnix, idle", tarnix.pid());
    return figures;
}

} // namespace

int runBench()
{
    printFigure("startup_vs_empty", startupRatio());
    const IdleFigures idle = idleFigures();
    printFigure("idle_cpu_share", idle.cpuShare);
    printFigure("idle_rss_mib", idle.residentMiB);
    printFigure("idle_rss_vs_empty", idle.residentMiB / untilPainted("empty_window", true).second);
    return 0;
}
