#include "probe.h"
#include "scripted_device.h"

#include "binder/init_service.h"

#include <QDeadlineTimer>
#include <QThread>

#include <random>
#include <thread>

namespace {

using BinderConcurrency = BinderTest;

class BinderTimeout : public BinderTest {
protected:
    BinderTimeout()
        : BinderTest(50ms)
    {
    }
};

/// Makes the calls on a probe wait until the test lets them through.
class Gate {
public:
    explicit Gate(Probe& probe)
    {
        probe.onRun = [state = m_state](int) {
            ++state->waiting;
            state->opened.wait(false);
        };
    }
    ~Gate() { open(); }

    [[nodiscard]] bool waitForCall() const
    {
        return waitUntil([this] { return m_state->waiting > 0; });
    }

    void open()
    {
        m_state->opened = true;
        m_state->opened.notify_all();
    }

private:
    struct State {
        std::atomic<int> waiting = 0;
        std::atomic<bool> opened = false;
    };
    const std::shared_ptr<State> m_state = std::make_shared<State>();
};

const int kMoreThanThePool = 2 * QThread::idealThreadCount() + 8;

} // namespace

TEST_F(BinderConcurrency, EveryCallerGetsItsOwnReplyWhileThePoolIsSaturated)
{
    const auto probe = makeBinderObject<Probe>(binder);
    const Gate gate(*probe);
    for (int call = 0; call < kMoreThanThePool; ++call)
        device.sendOneWay(probe->objectId(), Probe::Run, runArguments(call));
    ASSERT_TRUE(gate.waitForCall());

    constexpr int kCallers = 24;
    const auto proxy = makeBinderObject<AnyProxy>(binder, 7);
    std::vector<std::jthread> callers;
    for (int number = 0; number < kCallers; ++number)
        callers.emplace_back([&, number] { EXPECT_EQ(proxy->invokeRemote<int>(1, number), number); });

    std::vector<HostPacket> calls(kCallers);
    std::ranges::generate(calls, [this] { return device.takePacket(); });
    std::ranges::shuffle(calls, std::mt19937(1));
    for (const HostPacket& call : calls)
        device.reply(call.callId, call.body.value(3)[0].toArray());
}

TEST_F(BinderConcurrency, HostFunctionsCanAllCallTheDeviceAtOnce)
{
    device.onHostCall(
        [this](const HostPacket& call) { device.reply(call.callId, call.body[3][0].toArray()); });
    const auto proxy = makeBinderObject<AnyProxy>(binder, 7);
    const auto probe = makeBinderObject<Probe>(binder);
    probe->onRun = [&](int number) { EXPECT_EQ(proxy->invokeRemote<int>(1, number), number); };

    for (int call = 0; call < kMoreThanThePool; ++call)
        device.send(probe->objectId(), Probe::Run, runArguments(call));
    for (int call = 0; call < kMoreThanThePool; ++call)
        EXPECT_TRUE(device.takePacket().succeeded());
}

TEST_F(BinderTimeout, ALateReplyIsDroppedAndGoesToNoOtherCall)
{
    const auto proxy = makeBinderObject<AnyProxy>(binder, 7);
    EXPECT_EQ(proxy->invokeRemote<int>(1), std::nullopt);
    const qint64 lateId = device.takePacket().callId;

    device.onHostCall([&](const HostPacket& call) {
        device.reply(lateId, intArg(1));
        device.reply(call.callId, intArg(2));
    });
    EXPECT_EQ(proxy->invokeRemote<int>(1), 2);
    EXPECT_EQ(log.count("not correspond to callId"), 1);
}

TEST_F(BinderConcurrency, AnOrderedObjectTakesItsCallsInArrivalOrderAndHoldsUpNoOther)
{
    constexpr int kCalls = 2000;
    const auto blocked = makeBinderObject<Probe>(binder, CallOrder::Arrival);
    const Gate gate(*blocked);
    for (int call = 0; call < kMoreThanThePool; ++call)
        device.sendOneWay(blocked->objectId(), Probe::Run, runArguments(call));

    const auto stream = makeBinderObject<Probe>(binder, CallOrder::Arrival);
    std::vector<int> seen;
    stream->onRun = [&](int number) { seen.push_back(number); };
    for (int call = 0; call < kCalls; ++call)
        device.sendOneWay(stream->objectId(), Probe::Run, runArguments(call));
    binder->releaseObject(stream->objectId(), false);
    stream->finishQueuedCalls();

    EXPECT_EQ(seen.size(), kCalls);
    EXPECT_TRUE(std::ranges::is_sorted(seen));
}

TEST_F(BinderConcurrency, ABacklogAsksTheLinkToPauseAndIsBounded)
{
    std::atomic<bool> congested = false;
    QObject::connect(binder.data(), &VBinder::congestionChanged, [&](bool now) { congested = now; });
    const auto stream = makeBinderObject<Probe>(binder, CallOrder::Arrival);
    Gate gate(*stream);

    const QCborArray megabyte = runArguments(0, QByteArray(1 << 20, 'x'));
    for (int call = 0; call < 70; ++call) {
        EXPECT_EQ(congested, call >= CallExecutor::kCongestedBytes >> 20);
        device.sendOneWay(stream->objectId(), Probe::Run, megabyte);
    }
    EXPECT_FALSE(device.hasPacket()) << "a one-way call goes unanswered, refused or not";
    device.send(stream->objectId(), Probe::Run, megabyte);
    const HostPacket refusal = device.takePacket();
    EXPECT_FALSE(refusal.isCall);
    EXPECT_FALSE(refusal.succeeded());
    EXPECT_EQ(refusal.body[3][1], "java.lang.IllegalStateException");
    gate.open();
    binder->close();
    EXPECT_FALSE(congested);
    EXPECT_TRUE(log.contains("too many device calls are waiting"));
}

TEST_F(BinderConcurrency, AnObjectDroppedDuringACallDiesAfterItOnItsOwnThread)
{
    auto probe = makeBinderObject<Probe>(binder);
    std::atomic<QThread*> destroyedOn = nullptr;
    probe->onDestroyed = [&] { destroyedOn = QThread::currentThread(); };
    Gate gate(*probe);
    device.send(probe->objectId(), Probe::Run, runArguments(4));
    ASSERT_TRUE(gate.waitForCall());

    probe.reset();
    EXPECT_EQ(destroyedOn, nullptr);
    gate.open();

    EXPECT_EQ(device.takePacket().result(), 4);
    EXPECT_TRUE(waitUntil([&] { return destroyedOn == QThread::currentThread(); }));
}

TEST_F(BinderConcurrency, ARunningCallMayHoldTheLastReferenceToTheEndpoint)
{
    auto parent = makeBinderObject<Probe>(binder);
    const qint64 childId = device.call(parent->objectId(), Probe::MakeChild).result()[2].toInteger();
    Gate gate(*parent->lastChild.toStrongRef());
    device.sendOneWay(childId, Probe::Run, runArguments(0));
    ASSERT_TRUE(gate.waitForCall());

    // As after the end of a session, the endpoint's own thread is no longer there to delete it.
    QThread ended;
    binder->moveToThread(&ended);
    parent.reset();
    binder.reset();
    gate.open();

    EXPECT_TRUE(waitUntil([&] { return log.contains("Vbinder Delete"); }));
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(kPatience / 1ms));
}

TEST_F(BinderConcurrency, ReleasesRaceWithCallsWithoutHarm)
{
    const auto bootstrap = makeBinderObject<InitService>(binder);
    const auto parent = makeBinderObject<Probe>(binder);
    for (int round = 0; round < 200; ++round) {
        const qint64 childId = device.call(parent->objectId(), Probe::MakeChild).result()[2].toInteger();
        for (int call = 0; call < 4; ++call)
            device.sendOneWay(childId, Probe::Run, runArguments(call));
        EXPECT_TRUE(device.call(0, 1, {QCborValue(longArg(childId))}).succeeded());
    }
    EXPECT_TRUE(waitUntil([&] { return parent->lastChild.isNull(); }));
}

TEST_F(BinderConcurrency, AReleaseLosesNoCallThatWasSentBeforeIt)
{
    const auto bootstrap = makeBinderObject<InitService>(binder);
    ChildObjects children(binder);
    auto file = children.create<Probe>(CallOrder::Arrival);
    const QWeakPointer<Probe> observed = file;
    const qint64 id = file->objectId();
    Gate gate(*file);
    file.reset();

    constexpr int kWrites = 3;
    for (int call = 0; call < kWrites; ++call)
        device.send(id, Probe::Run, runArguments(call));
    ASSERT_TRUE(gate.waitForCall());
    device.sendOneWay(kBootstrapObjectId, 1, {QCborValue(longArg(id))});
    ASSERT_TRUE(waitUntil([&] { return binder->objects().findObject(id).object.isNull(); }));
    gate.open();

    for (int call = 0; call < kWrites; ++call)
        EXPECT_EQ(device.takePacket().result(), call);
    EXPECT_TRUE(waitUntil([&] { return observed.isNull(); }));
}

TEST_F(BinderConcurrency, ClosingEndsEveryWaitAndSilencesTheEndpoint)
{
    const auto proxy = makeBinderObject<AnyProxy>(binder, 7);
    const auto probe = makeBinderObject<Probe>(binder);
    std::atomic<bool> returned = false;
    probe->onRun = [&](int) { returned = !proxy->invokeRemoteVoid(1); };
    device.send(probe->objectId(), Probe::Run, runArguments(0));
    ASSERT_TRUE(device.takePacket().isCall);

    const QDeadlineTimer beforeTheTimeout(kPatience / 2);
    binder->close();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(proxy->invokeRemoteVoid(1));
    EXPECT_FALSE(beforeTheTimeout.hasExpired());

    device.send(probe->objectId(), Probe::Run, runArguments(0));
    EXPECT_EQ(probe->calls, 1);
    EXPECT_FALSE(device.hasPacket());
}
