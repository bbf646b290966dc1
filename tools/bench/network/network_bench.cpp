// How much of the USB line TCP payload fills at MTU 8192, in the slower direction: a kernel stack in the
// stick talks to a server on the host through a whole session. The stack runs in its own process, as Tarnix
// runs it, and then on a thread of Tarnix's, as it once did, so that the two figures of one run tell what the
// process costs. After each, the sockets that Tarnix itself holds after 20,000 UDP flows from the stick.

#include "support/bench.h"
#include "support/files.h"
#include "support/network/networked_session.h"
#include "vnet/slirp_manager.h"

#include <filesystem>

namespace {

constexpr int kRounds = 5;
constexpr int kFlows = 20'000;
constexpr char kServer[] = "192.0.2.10";
constexpr int kDiscardPort = 9;

double lineShare(const NetworkedSession& session, double lineRate, qsizetype size)
{
    session.stick().set("lineRate", lineRate);
    const QByteArray data = noise(size);
    std::vector<double> up;
    std::vector<double> down;
    for (int round = 0; round < kRounds; ++round) {
        const auto upload = session.exchange(data, {});
        const auto download = session.exchange({}, data);
        if (upload.atServer != data || download.atStick != data)
            throw std::runtime_error("data was damaged");
        up.push_back(upload.seconds);
        down.push_back(download.seconds);
    }
    std::fprintf(stderr, "%.0f MB/s line: %.1f MB/s from the stick, %.1f MB/s to it\n", lineRate / 1e6,
                 double(size) / median(up) / 1e6, double(size) / median(down) / 1e6);
    return double(size) / std::max(median(up), median(down)) / lineRate;
}

/// Of this process: what the network's flows would cost it, whatever else the session opens or closes.
qsizetype openSockets()
{
    qsizetype sockets = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code gone;
        sockets += std::filesystem::read_symlink(entry.path(), gone).string().starts_with("socket:");
    }
    return sockets;
}

/// How many more sockets this process holds once the stick has sent its flows, and a connection after them
/// has gone through.
double socketsAfterFlows(const NetworkedSession& session)
{
    session.stick().set("lineRate", SimulatedStick::kUsb3Rate);
    const qsizetype before = openSockets();
    session.stick().control("network-flows",
                            {{"address", kServer}, {"port", kDiscardPort}, {"count", kFlows}});
    if (session.exchange("after the flows", {}).atServer != "after the flows")
        throw std::runtime_error("the network did not serve a connection after the flows");
    return double(openSockets() - before);
}

void measure(const char* suffix)
{
    const NetworkedSession session(QJsonObject{{"screenTickMs", 0}});
    const auto figure = [suffix](const char* name, double value) {
        printFigure((std::string(name) + suffix).c_str(), value);
    };
    figure("network_line_share", lineShare(session, SimulatedStick::kUsb2Rate, 40'000'000));
    figure("network_line_share_usb3", lineShare(session, SimulatedStick::kUsb3Rate, 100'000'000));
    figure("network_sockets_after_flows", socketsAfterFlows(session));
}

} // namespace

int runBench()
{
    if (const std::string reason = NetworkNamespace::whyUnavailable(); !reason.empty())
        throw std::runtime_error(reason);
    measure("");
    SlirpManager::runStacksInThisProcess(true);
    measure("_in_process");
    return 0;
}
