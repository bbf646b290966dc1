#include "services/peripherals/agent_bridge.h"

#include "binder/vbinder.h"
#include "support/binder/stick_binder.h"
#include "support/session/running_session.h"
#include "support/support.h"
#include "vnet/slirp_handle.h"
#include "vnet/slirp_manager.h"
#include "vnet/virtual_network.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace {

enum Function { UiReady = 1, UiStopped, Login, Logout, GatewayReady, GatewayStopped };

int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::AnyIPv4);
    return server.serverPort();
}

bool accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected();
}

bool echoes(const QString& address, int port)
{
    const QByteArray message = noise(100'000);
    QTcpSocket socket;
    socket.connectToHost(address, quint16(port));
    socket.write(message);
    return waitUntil([&] { return socket.bytesAvailable() >= message.size(); })
           && socket.readAll() == message;
}

TEST(AgentBridge, ThePageAndTheGatewayOfTheStickBecomeReachable)
{
    const RunningSession session({{"agent", true}});
    const StickBinder callback(session.stick, "tarnvaneService");
    QJsonObject network;
    ASSERT_TRUE(waitUntil([&] {
        network = session.stick.control("network");
        return callback.isHandedOver() && (network["up"].toBool() || network["failure"] != "");
    }));
    if (!network["up"].toBool())
        GTEST_SKIP() << qPrintable(network["failure"].toString());

    // The window would open a browser on the port, which only echoes.
    QObject::disconnect(session.config(), &ConfigManager::TarnVaneUiReady, nullptr, nullptr);
    QSignalSpy ready(session.config(), &ConfigManager::TarnVaneUiReady);
    QSignalSpy stopped(session.config(), &ConfigManager::TarnVaneUiStopped);
    QSignalSpy login(session.config(), &ConfigManager::TarnVaneLogin);
    QSignalSpy logout(session.config(), &ConfigManager::TarnVaneLogout);
    const int port = freePort();
    session.stick.control("network-echo", {{"port", port}});

    callback.call(GatewayReady, port);
    EXPECT_TRUE(echoes("127.0.0.2", port)) << "open on every address";
    callback.call(UiReady, port, "key");
    ASSERT_TRUE(waitUntil([&] { return ready.size() == 1; }));
    EXPECT_EQ(ready[0][1].toString(), "key");
    EXPECT_TRUE(echoes("127.0.0.1", ready[0][0].toInt()));

    for (const int function : {Login, Logout, GatewayStopped, UiStopped})
        EXPECT_TRUE(callback.call(function).ok());
    EXPECT_TRUE(waitUntil([&] { return stopped.size() == 1; }));
    EXPECT_EQ(login.size(), 1);
    EXPECT_EQ(logout.size(), 1);
    EXPECT_FALSE(accepts(port));
    EXPECT_FALSE(accepts(ready[0][0].toInt()));
    EXPECT_TRUE(session.stick.events("error").isEmpty());
}

TEST(AgentBridge, AnAgentDeviceGetsTheClipboardAndOnceTheMicrophone)
{
    for (const bool userHasDecided : {false, true}) {
        const RunningSession session(
            {{"agent", true}}, [&](ConfigManager& config) { config.setRecordInitState(userHasDecided); });
        ConfigManager* config = session.config();
        ASSERT_TRUE(waitUntil([&] { return config->IsVaneDevice(); }));
        EXPECT_EQ(config->getRecordState(), !userHasDecided);
        EXPECT_TRUE(config->getClipboardState());

        config->setClipboardState(false);
        session.stick.pull();
        ASSERT_TRUE(waitUntil([&] { return !config->IsVaneDevice(); }));
        EXPECT_FALSE(config->getClipboardState()) << "the end of a session switches nothing on";
    }
}

class AgentForwards : public testing::Test {
protected:
    void startNetwork()
    {
        network.emplace(std::make_unique<SlirpManager>(qToBigEndian(0x0A000000u), qToBigEndian(0x0A000002u),
                                                       qToBigEndian(0xFF000000u), qToBigEndian(0x0A000001u),
                                                       1500),
                        handle);
    }

    QSharedPointer<SlirpHandle> handle = QSharedPointer<SlirpHandle>::create();
    std::optional<VirtualNetwork> network;
    QSharedPointer<ITarnvaneCallback> callback
        = makeBinderObject<ITarnvaneCallback>(VBinder::create(), handle);
    QSignalSpy ready{callback.data(), &ITarnvaneCallback::sigUiReady};
    QSignalSpy stopped{callback.data(), &ITarnvaneCallback::sigUiStopped};
};

TEST_F(AgentForwards, WhatComesBeforeTheNetworkWaitsForItUnlessWithdrawn)
{
    const int gateway = freePort();
    callback->onUiReady(80, "early");
    callback->onGatewayReady(gateway);
    callback->onGatewayStopped();
    startNetwork();
    ASSERT_TRUE(waitUntil([&] { return ready.size() == 1; }));
    EXPECT_EQ(ready[0][1].toString(), "early");
    EXPECT_TRUE(accepts(ready[0][0].toInt()));
    EXPECT_FALSE(accepts(gateway));

    network.reset();
    stopped.clear();
    callback->onUiStopped(); // must not wait for the stack that has ended
    EXPECT_EQ(stopped.size(), 1);
}

TEST_F(AgentForwards, RefusesWhatIsNoPortAndAPortThatIsTaken)
{
    startNetwork();
    callback->onUiReady(80, "key");
    QTcpServer other;
    other.listen(QHostAddress::AnyIPv4);

    const LogCapture log;
    callback->onGatewayReady(other.serverPort());
    for (const int port : {0, -1, 65536 + 80}) {
        callback->onUiReady(port, "key");
        callback->onGatewayReady(port);
    }
    EXPECT_EQ(log.count("onGatewayReady failed to map port:"), 4);
    EXPECT_EQ(stopped.size(), 3);
    ASSERT_EQ(ready.size(), 1);
    EXPECT_FALSE(accepts(ready[0][0].toInt())) << "a new announcement closes the old forward";
}

} // namespace
