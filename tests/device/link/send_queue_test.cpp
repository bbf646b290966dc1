#include "device/link/send_queue.h"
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
    EXPECT_THAT(link.fromOwner, ElementsAre(std::string(20, 'd') + "ef"));
}

} // namespace
