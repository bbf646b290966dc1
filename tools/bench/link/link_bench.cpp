// How much of a USB 3 line the host keeps busy with payload: the stick streams screen packets as fast
// as its paced line allows, and they are counted where the decoder would get them.

#include "device/link/stream_handlers.h"
#include "support/bench.h"
#include "support/stick/open_channel.h"
#include "support/wait.h"

#include <QEventLoop>

namespace {

constexpr int kPacketSize = 256 * 1024;
constexpr int kPacketsPerRound = 240;
constexpr int kRounds = 15;

/// Bytes a second from the arrival of the first packet to that of the last.
double measureRound(const SimulatedStick& stick, ReadScreenCmdHandler& screen)
{
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> arrivals;
    QEventLoop loop;
    QObject::connect(&screen, &ReadScreenCmdHandler::signalScreenFreamReady, &loop, [&] {
        arrivals.push_back(Clock::now());
        if (arrivals.size() == kPacketsPerRound)
            loop.quit();
    });
    QTimer::singleShot(kPatience, &loop, [&] { loop.exit(1); });

    // The packets wait in the stick until they are asked for, so none arrives before the clock runs.
    stick.control(
        "push", {{"code", int(CmdRespType::ReadScreen)}, {"size", kPacketSize}, {"count", kPacketsPerRound}});
    screen.setOsTransferStart(true);
    if (loop.exec() != 0)
        throw std::runtime_error("packets were lost");
    const std::chrono::duration<double> elapsed = arrivals.back() - arrivals.front();
    return double(kPacketSize) * (kPacketsPerRound - 1) / elapsed.count();
}

} // namespace

int runBench()
{
    const SimulatedStick stick({{"bare", true}, {"mode", "os"}, {"lineRate", SimulatedStick::kUsb3Rate}});
    std::vector<double> rates;
    for (int round = 0; round < kRounds; ++round) {
        stick.plug("os");
        const OpenChannel channel(stick);
        ReadScreenCmdHandler screen(channel.usbIo, channel.router);
        screen.setContinuousRead(true);
        rates.push_back(measureRound(stick, screen));
    }
    printFigure("link_line_share", median(rates) / SimulatedStick::kUsb3Rate);
    return 0;
}
