// How much of the USB line TCP payload fills at MTU 8192, in the slower direction: a kernel stack in
// the stick talks to a server on the host through a whole session.

#include "support/bench.h"
#include "support/files.h"
#include "support/network/networked_session.h"

namespace {

constexpr int kRounds = 5;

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

} // namespace

int runBench()
{
    if (const std::string reason = NetworkNamespace::whyUnavailable(); !reason.empty())
        throw std::runtime_error(reason);
    const NetworkedSession session(QJsonObject{{"screenTickMs", 0}});
    printFigure("network_line_share", lineShare(session, SimulatedStick::kUsb2Rate, 40'000'000));
    printFigure("network_line_share_usb3", lineShare(session, SimulatedStick::kUsb3Rate, 100'000'000));
    return 0;
}
