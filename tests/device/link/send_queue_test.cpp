/*
 * Tests the queue behind the sending handlers without a stick. `Link` stands in for the USB side
 * and records which way each payload went, through the owner's sender or the caller's. The first
 * test covers `hold` and `sendHereUnlessBusy`, which send from the calling thread when they can
 * and leave the rest to the owner's event loop. The second covers what a full queue drops, using
 * microphone records and their test for a configuration.
 */
#include "device/link/send_queue.h"
#include "device/link/usb_command.h"
#include "support/support.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

constexpr SendQueue::Limits kLimits{
    .batchBytes = 64, .queuedBytes = 1024, .whenFull = SendQueue::WhenFull::Drop};

/// A link whose writes from the caller's thread find it busy while `busy` is set.
struct Link {
    std::vector<std::string> fromOwner;
    std::vector<std::string> fromCaller;
    bool busy = false;

    SendQueue::Sender owner()
    {
        return [this](std::span<const uint8_t> payload) {
            fromOwner.emplace_back(payload.begin(), payload.end());
            return true;
        };
    }
    SendQueue::SenderUnlessBusy caller()
    {
        return [this](std::span<const uint8_t> payload) -> std::optional<bool> {
            // An empty result says that nothing was written, which differs from a failed write:
            // the queue must keep the records for the owner.
            if (busy)
                return std::nullopt;
            fromCaller.emplace_back(payload.begin(), payload.end());
            return true;
        };
    }
};

bytes record(std::string_view text)
{
    return {text.begin(), text.end()};
}

TEST(SendQueue, HeldRecordsLeaveTogetherFromTheCallerOrElseInOrderFromTheOwner)
{
    QObject owner;
    Link link;
    SendQueue queue(&owner, kLimits, link.owner(), link.caller());

    queue.hold(record("ab"));
    queue.hold(record("c"));
    // The argument bounds what may leave from here: 3 bytes are within 16, while the 20 below are
    // not.
    queue.sendHereUnlessBusy(16);
    EXPECT_THAT(link.fromCaller, ElementsAre("abc")) << "sent at once, without a turn of the owner's loop";

    queue.hold(record(std::string(20, 'd')));
    queue.sendHereUnlessBusy(16);
    link.busy = true;
    queue.hold(record("e"));
    queue.sendHereUnlessBusy(16);
    queue.hold(record("f"));
    EXPECT_THAT(link.fromCaller, ElementsAre("abc")) << "too much, then a busy link: left to the owner";
    ASSERT_TRUE(waitUntil([&] { return !link.fromOwner.empty(); }));
    // The order is kept although "e" and "f" alone would have been small enough. All 22 bytes fit
    // into a batch of 64, so the owner sends them in one write.
    EXPECT_THAT(link.fromOwner, ElementsAre(std::string(20, 'd') + "ef"));
}

/// A capture's configuration, then its sound: "A0 a1 a2".
bytes microphonePacket(const std::string& name)
{
    // An upper-case name marks a configuration, a lower-case one sound.
    const uint32_t flag = std::isupper(name.front()) ? UsbCommand::kMicrophoneConfiguration : 1;
    return UsbCommand::microphoneRecord(0, flag, record(name));
}

std::vector<std::string> packetNames(const std::vector<std::string>& sent)
{
    std::vector<std::string> names;
    // The name follows 16 bytes of header. This finds one name in a payload, so it relies on each
    // packet being sent by itself.
    for (const std::string& payload : sent)
        names.push_back(payload.substr(16));
    return names;
}

// In the second case s1 to s3 fill the queue. A0 is taken beyond the bound, a1 is dropped, B0
// takes the place of A0 and b1 is dropped. In the third, B0 finds the queue full with the capture
// A, which is removed whole; that makes room for b1. In the last, three packets are exactly the
// bound, so nothing has to go.
TEST(SendQueue, AFullMicrophoneQueueDropsSoundButNeverTheConfigurationThatBeginsACapture)
{
    struct Case {
        const char* name;
        std::vector<std::string> whileTheStickIsAway;
        std::vector<std::string> reachTheStick;
    };
    // Each packet weighs 18 bytes: three fill the queue.
    const Case cases[] = {
        {"a configuration beyond the bound",
         {"s1", "s2", "s3", "A0", "a1"},
         {"s1", "s2", "s3", "A0", "later"}},
        {"two captures beyond the bound",
         {"s1", "s2", "s3", "A0", "a1", "B0", "b1"},
         {"s1", "s2", "s3", "B0", "later"}},
        {"a waiting capture ended by the next", {"A0", "a1", "a2", "B0", "b1"}, {"B0", "b1", "later"}},
        {"two captures within the bound", {"A0", "a1", "B0"}, {"A0", "a1", "B0", "later"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QObject owner;
        Link link;
        // A batch of 0 bytes gives every packet its own write. The bound is 3 * (16 + 2) = 54
        // bytes.
        const SendQueue::Limits limits{.batchBytes = 0,
                                       .queuedBytes = 3 * 18,
                                       .whenFull = SendQueue::WhenFull::Drop,
                                       .beginsAnew = &UsbCommand::isMicrophoneConfiguration};
        SendQueue queue(&owner, limits, link.owner());
        for (const std::string& packet : test.whileTheStickIsAway)
            queue.push(microphonePacket(packet));
        // The loop has not turned since the first push, so everything was still queued. Sending
        // empties the queue, and the sound that follows is accepted.
        queue.sendNow(); // the stick reads again
        queue.push(microphonePacket("later"));
        queue.sendNow();
        EXPECT_EQ(packetNames(link.fromOwner), test.reachTheStick);
    }
}

} // namespace
