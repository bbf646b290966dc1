/*
 * Opens simulated sticks and checks what a UsbIo reports and how its exchanges behave under load,
 * faults and removal. Most exchanges run against a stick that echoes, so a reply that belongs to
 * another request shows up as a mismatch. Failures arrive as UsbError, and failureOfExchange turns
 * them into a status that can be compared.
 */
#include "support/stick/simulated_stick.h"
#include "support/support.h"

#include <gmock/gmock.h>

#include <future>

namespace {

// The reply equals the request here, which lets a test tell from the bytes alone whose answer it
// got.
const QJsonObject kEchoingStick{{"bare", true}, {"secureEcho", true}};

bytes secureMessage(quint32 seed)
{
    return toBytes(noise(4096, seed));
}

// Gives no value when the exchange succeeds; an exception of another type than UsbError passes
// through and fails the test.
std::optional<UsbStatus> failureOfExchange(UsbIo& usbIo, std::chrono::milliseconds timeout)
{
    try {
        usbIo.exchange(secureMessage(99), timeout);
        return std::nullopt;
    } catch (const UsbError& error) {
        return error.status();
    }
}

TEST(UsbIo, ReadsTheVendorPagesInMassStorageModeOnly)
{
    SimulatedStick stick({{"bare", true},
                          {"serial", "A1"},
                          {"sn", "SN-7"},
                          {"sku", "KR01-01  "},
                          {"speed", 3},
                          {"uncleanShutdown", true},
                          {"osUpdateStarted", false}});
    auto usbIo = stick.open();
    EXPECT_EQ(usbIo->serial(), "A1");
    EXPECT_EQ(usbIo->kindName(), "MassStorage");
    EXPECT_EQ(usbIo->deviceSpeed(), 3);
    EXPECT_EQ(usbIo->getSN(), "SN-7");
    EXPECT_EQ(usbIo->getSKU(), "KR01-01");
    EXPECT_FALSE(usbIo->isNormalShutdown());
    EXPECT_TRUE(usbIo->isNormalBoot());

    // A null value takes the page away. The model now holds a line break and U+202E, which
    // reverses the direction of the text after it; neither may reach the display.
    stick.control("set", {{"sn", QJsonValue()},
                          {"sku", "KR01\n[2026-01-01] \u202Eforged"},
                          {"uncleanShutdown", QJsonValue()},
                          {"osUpdateStarted", true}});
    stick.plug();
    usbIo = stick.open();
    EXPECT_EQ(usbIo->getSN(), "");
    EXPECT_EQ(usbIo->getSKU(), "KR01 [2026-01-01] forged") << "the model is shown on one line";
    EXPECT_TRUE(usbIo->isNormalShutdown()) << "a missing page counts as normal";
    EXPECT_FALSE(usbIo->isNormalBoot());

    stick.plug("os");
    usbIo = stick.open();
    EXPECT_EQ(usbIo->kindName(), "Vorda");
    EXPECT_EQ(usbIo->getSKU(), "");
    EXPECT_THROW(usbIo->exchange(secureMessage(1)), UsbError);
    EXPECT_THAT(stick.events("error"), testing::IsEmpty());
}

TEST(UsbIo, RefusesASerialThatCouldNotNameAFile)
{
    SimulatedStick stick({{"bare", true}});
    // Covers the empty name, the parent folder, separators of both kinds and control characters,
    // 0x7f being DEL.
    for (const QString serial : {"", "..", "../keys", "a\\b", "two\nlines", "\x7f"}) {
        stick.set("serial", serial);
        stick.plug();
        EXPECT_THROW(stick.open(), std::invalid_argument) << qPrintable(serial);
    }
}

TEST(UsbIo, KeepsTheExchangesOfSeveralThreadsApart)
{
    SimulatedStick stick(kEchoingStick);
    const auto usbIo = stick.open();
    // The seeds run from 100 to 119 on one thread and from 200 to 219 on the other, so no message
    // occurs on both and a swapped reply cannot pass unnoticed.
    const auto exchangeMany = [&](quint32 firstSeed) {
        for (quint32 seed = firstSeed; seed < firstSeed + 20; ++seed)
            EXPECT_EQ(usbIo->exchange(secureMessage(seed), kPatience), secureMessage(seed));
    };
    auto other = std::async(std::launch::async, exchangeMany, 100);
    exchangeMany(200);
    // Waits for the other thread before the errors are read, and rethrows here what it may have
    // thrown.
    other.get();
    EXPECT_THAT(stick.events("error"), testing::IsEmpty());
}

TEST(UsbIo, AFailedExchangeLeavesTheNextOneUnharmed)
{
    // The two cases that run into the timeout get one second, since the test must sit it out;
    // 600'000 ms is ten minutes, far beyond that.
    const struct {
        QJsonObject fault;
        std::chrono::milliseconds timeout;
        UsbStatus status;
    } cases[] = {
        {{{"stall", true}}, kPatience, UsbStatus::Failed},
        {{{"drop", true}}, 1s, UsbStatus::TimedOut},
        {{{"delayMs", 600'000}}, 1s, UsbStatus::TimedOut},
    };
    SimulatedStick stick(kEchoingStick);
    const auto usbIo = stick.open();
    for (const auto& [fault, timeout, status] : cases) {
        stick.fault(fault);
        EXPECT_EQ(failureOfExchange(*usbIo, timeout), status);
        stick.control("clear-faults");
        // Uses the same connection without reopening it, so anything left over from the failed
        // exchange would be taken for this reply.
        EXPECT_EQ(usbIo->exchange(secureMessage(1), kPatience), secureMessage(1));
    }
}

TEST(UsbIo, SaysOnceThatItsStickIsGone)
{
    SimulatedStick stick(kEchoingStick);
    const auto usbIo = stick.open();
    int invalidations = 0;
    const QObject context;
    QObject::connect(usbIo.get(), &UsbIo::handleInvalidated, &context, [&] { ++invalidations; });

    stick.pull();
    EXPECT_EQ(failureOfExchange(*usbIo, kPatience), UsbStatus::Gone);
    // The second failure must report the same status without raising the signal again.
    EXPECT_EQ(failureOfExchange(*usbIo, kPatience), UsbStatus::Gone);
    EXPECT_EQ(invalidations, 1);
}

} // namespace
