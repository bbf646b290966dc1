/*
 * Runs the host's services over a BinderSession and judges them by the requests and events that
 * the stick records. Requests under code 17 carry the host's packets, and those under 18 read the
 * stick's. Several tests block the handler's thread with ThreadHold to show which steps do without
 * it. Opening a session and getting a service already cause traffic, so tests that count take a
 * number beforehand and compare the difference.
 */
#include "probe.h"

#include "binder/management_service.h"
#include "binder/power_service.h"
#include "core/byte_writer.h"
#include "device/link/vbinder_cmd_handler.h"
#include "support/binder/binder_session.h"
#include "support/support.h"

#include <future>
#include <latch>
#include <memory>
#include <thread>

namespace {

/// Keeps the thread of `object` busy from construction until `release`, or the end of the hold.
class ThreadHold {
public:
    // Returns once the thread is inside the queued function, so what follows can rely on the hold.
    // The object must live in another thread with a running event loop: on the caller's own thread
    // the function would run at once and wait for a release that could not come.
    explicit ThreadHold(QObject* object)
    {
        // The lambda owns a copy of the pointer, so the state outlives this object if the held
        // thread wakes late.
        QMetaObject::invokeMethod(object, [state = m_state] {
            state->held.count_down();
            state->holding.wait(true);
        });
        m_state->held.wait();
    }
    ~ThreadHold() { release(); }
    ThreadHold(const ThreadHold&) = delete;
    ThreadHold& operator=(const ThreadHold&) = delete;

    void release()
    {
        // The value has to change before the notification, because wait(true) looks again on
        // waking and sleeps on if it still sees true. A second call, as from the destructor after
        // an explicit release, only stores false again.
        m_state->holding = false;
        m_state->holding.notify_all();
    }

private:
    /// Shared with the held thread, which may look at it after the hold has ended.
    struct State {
        std::latch held{1};
        std::atomic<bool> holding = true;
    };
    const std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

TEST(BinderWithStick, ManagementAnswersManyThreadsAtOnce)
{
    const QJsonObject texts{{"brand", "B"},        {"model", "M"},          {"displayModel", "棒"},
                            {"memorySize", "4GB"}, {"storageSize", "64GB"}, {"osVersion", "3.1.4"}};
    const BinderSession session(texts);
    const auto management = session.services->getService<IManagementService>("management");
    ASSERT_TRUE(management);

    const std::pair<QString (IManagementService::*)() const, const char*> getters[] = {
        {&IManagementService::getBrand, "brand"},
        {&IManagementService::getModel, "model"},
        {&IManagementService::getDisplayModel, "displayModel"},
        {&IManagementService::getMemoryTotalSize, "memorySize"},
        {&IManagementService::getInternalStorageTotalSize, "storageSize"},
        {&IManagementService::getOsVersion, "osVersion"},
    };
    std::vector<std::jthread> callers;
    for (const auto& getter : getters) {
        // The reference capture reaches the array element and not a loop variable, so it stays
        // valid after the iteration ends.
        callers.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
                EXPECT_EQ(std::invoke(getter.first, *management), texts[getter.second].toString());
        });
    }
    // Destroying a jthread joins it, so all 300 calls are done before the next call, which has to
    // be the stick's last event.
    callers.clear();

    management->unbindCurrentHost();
    EXPECT_EQ(session.stick.events("binder").last()["function"], 4);
    EXPECT_TRUE(session.stick.events("error").isEmpty());
}

TEST(BinderWithStick, ACallerAboutToWaitSendsWhatIsQueuedInOneCommandWithItsCall)
{
    const BinderSession session;
    const auto management = session.services->getService<IManagementService>("management");
    const qsizetype commandsBefore = session.stick.requests(17).size();
    const qsizetype callsBefore = session.stick.events("binder").size();

    // With the handler's thread held, nothing it would send could leave.
    ThreadHold hold(session.handler());
    // Neither call waits for a reply, so both stay queued until getModel() has to wait and sends
    // them with its own: three more events, one more command.
    session.binder->sendCall(management->objectId(), 1, {});
    session.binder->sendCall(management->objectId(), 1, {});
    auto model = std::async(std::launch::async, [&] { return management->getModel(); });

    EXPECT_TRUE(waitUntil([&] { return session.stick.events("binder").size() == callsBefore + 3; }));
    EXPECT_EQ(session.stick.requests(17).size(), commandsBefore + 1);
    // The hold ends before get(), as the reply may need a read that the handler's thread has to
    // start.
    hold.release();
    EXPECT_FALSE(model.get().isEmpty());
}

TEST(BinderWithStick, ACallSentFromTheCallerLeavesWithoutTheHandlersThread)
{
    const BinderSession session;
    const auto management = session.services->getService<IManagementService>("management");
    const qsizetype callsBefore = session.stick.events("binder").size();
    ThreadHold hold(session.handler());

    const PendingCall queued = session.binder->startCall(management->objectId(), 1, {});
    // FromCaller makes this thread do the writing. The queued call goes first, so function 2 is
    // the last event.
    const PendingCall written
        = session.binder->startCall(management->objectId(), 2, {}, VBinder::Sending::FromCaller);
    // Both in one command, as the call written goes with what waited before it.
    EXPECT_TRUE(waitUntil([&] { return session.stick.events("binder").size() == callsBefore + 2; }));
    EXPECT_EQ(session.stick.events("binder").last()["function"], 2);
    hold.release();
}

TEST(BinderWithStick, AReplyReachesItsCallerWhileTheHandlersThreadIsBusy)
{
    const BinderSession session;
    const auto management = session.services->getService<IManagementService>("management");
    // The last reply woke its caller as it arrived, before that thread had asked for the next answer;
    // held before then, it could not ask for the one that the reply below needs.
    ASSERT_TRUE(waitUntil([&] { return session.stick.control("reads")["waiting"].toArray().contains(18); }));
    ThreadHold hold(session.handler());

    // Neither the call nor its reply waits for that thread; only the next read does.
    auto model = std::async(std::launch::async, [&] { return management->getModel(); });
    // The hold is still on here, so a result within the limit shows that the handler's thread had
    // no part in it.
    EXPECT_EQ(model.wait_for(5s), std::future_status::ready);
    hold.release();
    EXPECT_FALSE(model.get().isEmpty());
    // A further call shows that reading goes on once the thread is free.
    EXPECT_FALSE(management->getBrand().isEmpty());
}

TEST(BinderWithStick, PowerCallsRestartTheStick)
{
    for (const auto& [action, mode] :
         {std::pair(&IPowerService::reboot, "storage"), std::pair(&IPowerService::shutdown, "off")}) {
        // Each action gets a session of its own, since the one before has left its stick in
        // another mode.
        const BinderSession session(QJsonObject{{"restartMs", 1}});
        std::invoke(action, *session.services->getService<IPowerService>("power"));
        EXPECT_TRUE(waitUntil([&, mode = mode] { return session.stick.mode() == mode; })) << mode;
    }
}

TEST(BinderWithStick, WhatTheStickDoesNotOfferIsNull)
{
    const BinderSession session(QJsonObject{{"missingServices", QJsonArray{"power"}}});
    EXPECT_FALSE(session.services->getService<IPowerService>("power"));

    // Set after the session has its services, so this new request for the service manager is the
    // one that comes back null.
    session.stick.set("noServiceManager", true);
    EXPECT_FALSE(session.bootstrap->getServiceManager());
}

TEST(BinderWithStick, ASlowHostObjectHoldsTheStickBackAndLosesNothing)
{
    constexpr int kMegabytes = 60;
    const BinderSession session;
    const auto stream = makeBinderObject<Probe>(session.binder, CallOrder::Arrival);
    std::atomic<bool> blocked = true;
    // The first run blocks, and with CallOrder::Arrival the later packets have to queue behind it.
    // Once blocked is false, wait(true) returns at once for the rest.
    stream->onRun = [&](int) { blocked.wait(true); };

    // Flag 2 makes this a one-way call, so there is no call id and no reply to count.
    const QByteArray packet = '\2'
                              + QCborValue(QCborMap{{1, stream->objectId()},
                                                    {2, Probe::Run},
                                                    {3, runArguments(0, QByteArray(1 << 20, 0))}})
                                    .toCbor();
    // The length prefix covers the whole packet, but the megabyte of zeros is cut off and only its
    // size goes into the push command. This works only while the payload is the last thing in the
    // encoding.
    const QByteArray head = toByteArray(ByteWriter().u32(packet.size()).take()) + packet.chopped(1 << 20);
    std::atomic<bool> congested = false;
    // The connection has no context object, so the lambda runs on the emitting thread; hence the
    // atomic.
    QObject::connect(session.binder.data(), &VBinder::congestionChanged, [&](bool now) { congested = now; });

    session.stick.control(
        "push", {{"code", 18}, {"hex", QString(head.toHex())}, {"size", 1 << 20}, {"count", kMegabytes}});
    EXPECT_TRUE(waitUntil([&] { return congested.load(); }));
    // One read fetches one packet. A link that read on would have them all in no time.
    EXPECT_FALSE(waitUntil([&] { return session.stick.requests(18).size() > kMegabytes; }, 500ms));

    blocked = false;
    blocked.notify_all();
    EXPECT_TRUE(waitUntil([&] { return stream->calls == kMegabytes; }));
    // An ordinary call after the flood shows that the link and the object still answer.
    EXPECT_EQ(StickBinder(session.stick, stream->objectId()).call(Probe::Run, 7, QByteArray()).value(), 7);
}
