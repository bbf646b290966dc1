// What the binder adds to a round trip: a small call against a bare command, in turns on one link.

#include "binder/management_service.h"
#include "device/link/control_handlers.h"
#include "support/bench.h"
#include "support/binder/binder_session.h"
#include "support/wait.h"

#include <QEventLoop>

namespace {

constexpr int kRounds = 5000;

// Makes the asynchronous command blocking: the loop runs until the callback ends it, with 0 for a
// version and 1 for none.
void askVersion(GetProtocalCmdHandler& handler, QEventLoop& loop)
{
    handler.getProtocal([&loop](std::optional<int> version, const QString&) { loop.exit(version ? 0 : 1); });
    if (loop.exec() != 0)
        throw std::runtime_error("the stick does not answer");
}

// An empty model counts as a failed call and throws, so its time never enters the figures.
void askModel(const IManagementService& management)
{
    if (management.getModel().isEmpty())
        throw std::runtime_error("the call failed");
}

} // namespace

int runBench()
{
    const BinderSession session;
    const auto management = session.services->getService<IManagementService>("management");
    GetProtocalCmdHandler versions(session.channel.usbIo, session.channel.router);
    QEventLoop loop;
    QTimer watchdog;
    // Ends the loop with the same code as a missing version, so a silent stick makes askVersion
    // throw instead of hanging.
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });

    std::vector<double> commands;
    std::vector<double> calls;
    for (int round = 0; round < kRounds; ++round) {
        // Starting a running timer restarts it, so each round gets the full patience.
        watchdog.start(kPatience);
        commands.push_back(secondsTaken([&] { askVersion(versions, loop); }));
        calls.push_back(secondsTaken([&] { askModel(*management); }));
    }
    printFigure("binder_round_trip_us", median(calls) * 1e6);
    // Medians keep a few slow rounds from moving the ratio; 600 us against 400 us prints 1.5.
    printFigure("binder_round_trip_vs_link", median(calls) / median(commands));
    return 0;
}
