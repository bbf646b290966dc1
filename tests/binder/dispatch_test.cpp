#include "binder/init_service.h"
#include "probe.h"
#include "scripted_device.h"

#include <gmock/gmock.h>

#include <limits>

namespace {

class BinderDispatch : public BinderTest {
protected:
    const QSharedPointer<Probe> probe = makeBinderObject<Probe>(binder);
    const qint64 id = probe->objectId();
};

QCborArray describeArguments(const QCborValue& small, const QCborValue& large)
{
    return {small, large, textArg("é"), typed("java.lang.Boolean", true), typed("java.lang.Doubel", 3)};
}

} // namespace

TEST_F(BinderDispatch, ConvertsArgumentsByTheFunctionsSignature)
{
    const std::pair<QCborArray, QString> cases[] = {
        {describeArguments(intArg(INT_MIN), longArg(std::numeric_limits<qint64>::max())),
         "-2147483648 9223372036854775807 'é' 1 3"},
        {describeArguments(intArg(-7.9), typed("qlonglong", 5)), "-7 5 'é' 1 3"},
        {{nullptr, nullptr, nullptr, nullptr, nullptr}, "0 0 '' 0 0"},
    };
    for (const auto& [arguments, description] : cases)
        EXPECT_EQ(device.call(id, Probe::Describe, arguments).body[2].toArray(), textArg(description));
    EXPECT_LT(id, 0);
}

TEST_F(BinderDispatch, RefusesCallsThatDoNotFitWithoutRunningAnything)
{
    const auto proxy = makeBinderObject<AnyProxy>(binder, 77);
    const struct {
        qint64 object;
        int function;
        QCborArray arguments;
        const char* logged;
    } cases[] = {
        {12345, Probe::Run, runArguments(1), "not find object ptr"},
        {proxy->objectId(), 1, {}, "not find object ptr"},
        {id, 0, {}, "the list cannot find the 0"},
        {id, Probe::Run, runArguments(1) + intArg(1), "args different function args"},
        {id, Probe::Describe, describeArguments(intArg(1), intArg(1)), "argstypes different"},
        {id, Probe::Describe, describeArguments(7, longArg(1)), "argstypes different"},
        {id, Probe::Describe, describeArguments(intArg(qint64{1} << 32), longArg(1)), "invalid args"},
        {id, Probe::Describe, describeArguments(intArg("12"), longArg(1)), "invalid args"},
        {id, Probe::Describe, describeArguments(intArg(nullptr), longArg(1)), "invalid args"},
        {id, Probe::Describe, describeArguments(intArg(1), longArg(0x1p63)), "invalid args"},
        {id, Probe::Describe, describeArguments(intArg(1), longArg(qQNaN())), "invalid args"},
        {id, Probe::Adopt, {QCborValue(referenceTo("test.IOther", 7))}, "invalid args"},
        {id, Probe::Adopt, {QCborValue(referenceTo(DeviceStream::kDescriptor, 0))}, "invalid args"},
    };
    for (const auto& [object, function, arguments, logged] : cases) {
        SCOPED_TRACE(arguments.toCborValue().toDiagnosticNotation().toStdString());
        log.clear();
        EXPECT_EQ(device.call(object, function, arguments).body, (QCborMap{{1, false}, {3, QCborMap()}}));
        EXPECT_TRUE(log.contains(logged));
    }
    EXPECT_EQ(probe->calls, 0);
}

TEST_F(BinderDispatch, TurnsAReferenceIntoAProxy)
{
    EXPECT_EQ(device.call(id, Probe::Adopt, {QCborValue(referenceTo(DeviceStream::kDescriptor, 7))}).result(),
              7);
    EXPECT_EQ(device.call(id, Probe::Adopt, {nullptr}).result(), -1);
}

TEST_F(BinderDispatch, AFailureBelongsToItsOwnCallOnly)
{
    probe->onRun = [](int number) {
        VBinder::setCallError("java.io.IOException", QString::number(number));
        if (number == 1)
            VBinder::setCallFailed();
        if (number == 2)
            throw std::runtime_error("disk on fire");
    };
    VBinder::setCallFailed(); // outside a call

    EXPECT_EQ(device.call(id, Probe::Run, runArguments(1)).body[3][2], "1");
    EXPECT_EQ(device.call(id, Probe::Run, runArguments(2)).body[3][2], "2");
    EXPECT_TRUE(log.contains("Device call host request failed: disk on fire"));
    EXPECT_EQ(device.call(id, Probe::Run, runArguments(3)).body, (QCborMap{{1, true}, {2, intArg(3)}}));
    EXPECT_FALSE(device.call(id, Probe::ReturnNoObject).succeeded());
}

TEST_F(BinderDispatch, MalformedPacketsRunNothingAndAreNotAnswered)
{
    const QByteArray good
        = ScriptedDevice::packet(1, 9, QCborMap{{1, id}, {2, Probe::Run}, {3, runArguments(1, "secret")}});
    QByteArrayList packets{'\3' + good.mid(1), ScriptedDevice::packet(1, 9, QCborArray{id}),
                           ScriptedDevice::packet(0, 9, "text"), good.left(9) + QByteArray(100'000, '\x81'),
                           good.left(9) + QByteArray::fromHex("a1035b7fffffffffffffff")};
    for (qsizetype length = 1; length < good.size(); ++length)
        packets.append(good.left(length));

    for (const QByteArray& packet : packets)
        device.deliver(packet);

    EXPECT_EQ(log.count("RecevingRunnabel error >>"), packets.size());
    EXPECT_EQ(device.call(id, Probe::Run, runArguments(5)).result(), 5);
    binder->close();
    EXPECT_EQ(probe->calls, 1);
    EXPECT_FALSE(device.hasPacket());
}

TEST_F(BinderDispatch, AOneWayCallCarriesNoCallIdAndOneThatDoesIsDroppedWithTheReason)
{
    const QCborMap run{{1, id}, {2, Probe::Run}, {3, runArguments(1)}};
    QByteArray withId = ScriptedDevice::packet(1, 7, run);
    withId[0] = 2;
    device.deliver(withId);
    EXPECT_TRUE(log.contains("a one-way call (flag 2) has no call id"));
    EXPECT_TRUE(log.contains("dropped a packet of " + QString::number(withId.size()) + " bytes"));

    device.sendOneWay(id, Probe::Run, runArguments(1));
    EXPECT_TRUE(waitUntil([&] { return probe->calls == 1; }));
    binder->close();
    EXPECT_EQ(probe->calls, 1);
    EXPECT_FALSE(device.hasPacket());
}

TEST_F(BinderDispatch, ADamagedRecordLosesOnlyWhatFollowsItAndIsNotLogged)
{
    const QByteArray secret = "top secret";
    const QByteArray good
        = ScriptedDevice::packet(1, 9, QCborMap{{1, id}, {2, Probe::Run}, {3, runArguments(1, secret)}});
    const std::pair<QByteArray, QString> cases[] = {
        {ScriptedDevice::response({good, {}, good}), "no packLens"},
        {ScriptedDevice::response({good, good}).chopped(1), "packSize < packLens"},
        {ScriptedDevice::response({good}) + "\xff\xff\xff\xff", "packSize < packLens"},
        {ScriptedDevice::response({good}) + "abc", ""},
    };
    for (const auto& [response, logged] : cases) {
        log.clear();
        binder->receviceDeviceMessage(response);
        EXPECT_TRUE(device.takePacket().succeeded());
        EXPECT_TRUE(logged.isEmpty() ? log.lines().isEmpty() : log.contains(logged));
        EXPECT_FALSE(log.contains(secret) || log.contains(secret.toHex()));
    }
    binder->receviceDeviceMessage(QByteArray(11, 0));
    EXPECT_TRUE(log.contains("recevice data size < 13"));
    binder->close();
    EXPECT_EQ(probe->calls, std::ssize(cases));
}

TEST_F(BinderDispatch, AChildPastTheDevicesAllowanceIsRefusedUntilItLetsGoOfOne)
{
    const auto bootstrap = makeBinderObject<InitService>(binder);
    qint64 firstChild = 0;
    for (size_t count = 0; count < VBinder::kMaxChildObjects; ++count) {
        const HostPacket made = device.call(id, Probe::MakeChild);
        ASSERT_TRUE(made.succeeded()) << count;
        firstChild = firstChild ? firstChild : made.result()[2].toInteger();
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        const HostPacket refused = device.call(id, Probe::MakeChild);
        EXPECT_FALSE(refused.succeeded());
        EXPECT_EQ(refused.body[3][1], "java.lang.IllegalStateException");
        EXPECT_THAT(refused.body[3][2].toString().toStdString(), testing::HasSubstr("4096 objects"));
    }
    EXPECT_EQ(log.count("Refusing the device's calls"), 1);

    device.sendOneWay(kBootstrapObjectId, 1, {QCborValue(longArg(firstChild))});
    EXPECT_TRUE(waitUntil([&] { return device.call(id, Probe::MakeChild).succeeded(); }));
}
