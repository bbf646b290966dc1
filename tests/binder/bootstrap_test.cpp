#include "probe.h"
#include "scripted_device.h"

#include "binder/init_service.h"
#include "binder/management_service.h"
#include "binder/service_manager.h"

namespace {

class BinderBootstrap : public BinderTest {
protected:
    bool release(const QCborValue& argument) { return device.call(0, 1, {argument}).succeeded(); }

    QSharedPointer<InitService> bootstrap = makeBinderObject<InitService>(binder);
};

QCborMap success(const QCborArray& result)
{
    return {{1, true}, {2, result}};
}

class BinderLookup : public BinderTest {
protected:
    BinderLookup()
        : BinderTest(200ms)
    {
    }
};

} // namespace

TEST_F(BinderBootstrap, ARefusalOrANullHandleGivesNoProxy)
{
    const QString descriptor = IServiceManager::kDescriptor;
    const auto manager = makeBinderObject<IServiceManager>(binder, 43);
    for (const QCborMap& reply :
         {QCborMap{{1, false}}, QCborMap{{1, 1}, {2, referenceTo(descriptor, 5)}}, success({}),
          success(referenceTo(descriptor, 0)), success(referenceTo(descriptor, nullptr)),
          success(typed(kReferenceWireName, nullptr))}) {
        device.alwaysReply(reply);
        EXPECT_FALSE(bootstrap->getServiceManager());
        EXPECT_FALSE(manager->getService<IManagementService>("management"));
        EXPECT_FALSE(makeBinderObject<AnyProxy>(binder, 5)->invokeRemote<QSharedPointer<AnyProxy>>(1));
    }

    device.alwaysReply(success(referenceTo(descriptor.toLower(), 5)));
    EXPECT_FALSE(bootstrap->getServiceManager());
    EXPECT_EQ(manager->getService("management"), 5);
}

TEST_F(BinderBootstrap, AResultOfAnotherTypeIsNoResult)
{
    device.alwaysReply(success(intArg(5)));
    EXPECT_EQ(makeBinderObject<IManagementService>(binder, 8)->getOsVersion(), "");
    EXPECT_TRUE(log.contains("returns type does not match"));
}

TEST_F(BinderBootstrap, NothingDisplacesTheBootstrapObject)
{
    EXPECT_TRUE(release(longArg(0)));
    EXPECT_TRUE(release(nullptr));
    makeBinderObject<AnyProxy>(binder, 0).reset();
    EXPECT_TRUE(release(longArg(99)));

    // The successor is registered before its predecessor is destroyed.
    bootstrap = makeBinderObject<InitService>(binder);
    EXPECT_TRUE(release(longArg(99)));
}

TEST_F(BinderBootstrap, AReleasedObjectIsUnreachableUntilItIsRegisteredAgain)
{
    const auto probe = makeBinderObject<Probe>(binder);
    const qint64 firstId = probe->objectId();
    probe->ensureRegistered();
    EXPECT_EQ(probe->objectId(), firstId);

    EXPECT_TRUE(release(longArg(firstId)));
    EXPECT_FALSE(device.call(firstId, Probe::Run, runArguments(1)).succeeded());

    probe->ensureRegistered();
    EXPECT_NE(probe->objectId(), firstId);
    EXPECT_TRUE(device.call(probe->objectId(), Probe::Run, runArguments(1)).succeeded());
}

TEST_F(BinderBootstrap, AReturnedObjectLivesUntilTheDeviceReleasesIt)
{
    const auto parent = makeBinderObject<Probe>(binder);
    const QCborValue reference = device.call(parent->objectId(), Probe::MakeChild).result();
    EXPECT_EQ(reference[1], "test.IProbe");
    EXPECT_FALSE(parent->lastChild.isNull());

    EXPECT_TRUE(release(longArg(reference[2])));
    EXPECT_TRUE(parent->lastChild.isNull());
}

TEST_F(BinderLookup, ALookupWhoseReplyIsLostIsAskedAgainUpToThreeTimesAndARefusalIsNot)
{
    const auto manager = makeBinderObject<IServiceManager>(binder, 43);
    const QCborMap found = success(referenceTo("a service", 5));
    const struct {
        int lost;
        QCborMap reply;
        qint64 handle;
        int asked;
    } cases[] = {
        {0, found, 5, 1},
        {2, found, 5, 3},
        {3, found, kNoObjectId, 3},
        {0, QCborMap{{1, false}}, kNoObjectId, 1},
    };
    for (const auto& [lost, reply, handle, asked] : cases) {
        SCOPED_TRACE(lost);
        std::atomic<int> calls = 0;
        device.onHostCall([&, lost, reply](const HostPacket& call) {
            if (++calls > lost)
                device.deliver(ScriptedDevice::packet(0, call.callId, reply));
        });
        EXPECT_EQ(manager->getService("management"), handle);
        EXPECT_EQ(calls, asked);
    }

    binder->close();
    std::atomic<int> calls = 0;
    device.onHostCall([&](const HostPacket&) { ++calls; });
    EXPECT_EQ(manager->getService("management"), kNoObjectId);
    EXPECT_LE(calls, 1) << "an ended session is not asked again";
}
