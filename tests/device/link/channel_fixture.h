/*
 * Gives the tests of command handlers a simulated stick, an open channel to it and a list of
 * outcomes. Handlers made here share the channel's `usbIo` and `router`, completions append to
 * `outcomes`, and the waiting helpers check a condition until it holds or the wait fails the test.
 */
#pragma once

#include "device/link/usb_cmd_handler.h"
#include "support/stick/open_channel.h"
#include "support/support.h"

#include <gmock/gmock.h>

/// An open command channel to a stick that sends nothing of its own accord.
class ChannelTest : public testing::Test {
protected:
    template <typename Handler, typename... Extra>
    std::unique_ptr<Handler> make(Extra... extra)
    {
        auto handler = std::make_unique<Handler>(channel.usbIo, channel.router, extra...);
        handler->setResponseTimeout(kPatience);
        return handler;
    }

    template <typename Handler, typename... Extra>
    std::unique_ptr<Handler> started(Extra... extra)
    {
        auto handler = make<Handler>(extra...);
        // Session handlers drop what they are given before this call, so a test that needs signals
        // from the first answer connects first and calls it itself.
        handler->setOsTransferStart(true);
        return handler;
    }

    /// Adds "ok", or the reason of the failure, to `outcomes`.
    UsbCmdHandler::Completion noteOutcome()
    {
        return [this](bool successful, const QString& reason) { outcomes += successful ? "ok" : reason; };
    }

    QStringList nextOutcomes(qsizetype count = 1)
    {
        // Taking the list empties it, so the next call sees later outcomes alone.
        EXPECT_TRUE(waitUntil([&] { return outcomes.size() >= count; }));
        return std::exchange(outcomes, {});
    }

    QList<SimulatedStick::Request> awaitRequests(int code, qsizetype count = 1)
    {
        // `count` is the total since the stick was made, not the number of new requests.
        EXPECT_TRUE(waitUntil([&] { return stick.requests(code).size() >= count; })) << "command " << code;
        return stick.requests(code);
    }

    /// The payload of the one request with this code.
    QByteArray sentHex(int code)
    {
        const auto requests = awaitRequests(code);
        EXPECT_EQ(requests.size(), 1) << "command " << code;
        return requests.value(0).payload.toHex();
    }

    [[nodiscard]] bool logs(const QString& fragment)
    {
        return waitUntil([&] { return log.contains(fragment); });
    }

    LogCapture log;
    SimulatedStick stick{{{"bare", true}, {"mode", "os"}, {"secureEcho", true}}};
    // Declared after `stick`, which it is built from, and so destroyed before it.
    OpenChannel channel{stick};
    QStringList outcomes;
};
