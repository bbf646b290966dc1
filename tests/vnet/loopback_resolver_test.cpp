// On most desktops the resolver that /etc/resolv.conf names is a stub on the host's loopback, which the
// device may reach for names only.

#include "support/wait.h"
#include "two_stacks.h"

#include <QProcess>
#include <QtEndian>

#include <pwd.h>

#include <fstream>

namespace {

constexpr char kStub[] = "127.0.0.53";
constexpr char kName[] = "stick.test";
constexpr char kAddress[] = "192.0.2.77";

QByteArray addressQuestion(const QByteArray& name)
{
    QByteArray question = QByteArray::fromHex("123401000001000000000000"); // recursion desired, one question
    for (const QByteArray& label : name.split('.'))
        question += char(label.size()) + label;
    return question + QByteArray::fromHex("0000010001"); // A, IN
}

/// Whether a DNS answer says that the name has the address.
bool answersWith(const std::optional<QByteArray>& answer, const char* address)
{
    constexpr int kHeaderSize = 12;
    if (!answer || answer->size() < kHeaderSize || (answer->at(3) & 0x0F) != 0)
        return false;
    const quint32 expected = ip(address);
    return qFromBigEndian<quint16>(answer->data() + 6) > 0
           && answer->endsWith(QByteArray(reinterpret_cast<const char*>(&expected), sizeof expected));
}

class LoopbackResolver : public VirtualNetworkTest {
protected:
    void SetUp() override
    {
        VirtualNetworkTest::SetUp();
        if (IsSkipped())
            return;
        host->addLocalAddress(ip(kStub));
        useNameServer(kStub);
        startResolver();
        start();
    }

    void TearDown() override
    {
        resolver.kill();
        resolver.waitForFinished();
    }

    /// dnsmasq, in the host's namespace, which this thread has entered.
    void startResolver()
    {
        // The namespace's own setting, so that a user without privileges may serve port 53 there too.
        std::ofstream("/proc/sys/net/ipv4/ip_unprivileged_port_start") << 0;
        resolver.setProcessChannelMode(QProcess::ForwardedChannels);
        resolver.start("dnsmasq",
                       {"--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
                        "--pid-file", "--bind-interfaces", QString("--listen-address=") + kStub,
                        QString("--address=/%1/%2").arg(kName, kAddress),
                        QString("--user=") + ::getpwuid(::getuid())->pw_name});
        ASSERT_TRUE(resolver.waitForStarted()) << "dnsmasq is missing";
        const auto answers = [this] {
            Socket client = Socket::udp(*host);
            return client.connect(kStub, 53) && client.send(addressQuestion(kName))
                   && answersWith(client.receive(), kAddress);
        };
        for (int attempt = 0; attempt < 50 && !answers(); ++attempt)
            ASSERT_EQ(resolver.state(), QProcess::Running);
    }

    QProcess resolver;
};

/// Asks as a resolver does, again after a while without an answer: a datagram may be lost on the way.
std::optional<QByteArray> askOverUdp(Socket& client, const QByteArray& question)
{
    constexpr int kTries = 5;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (!client.send(question))
            return std::nullopt;
        if (waitUntil([&] { return client.hasInput(); }, 2s))
            return client.receive();
    }
    return std::nullopt;
}

TEST_F(LoopbackResolver, AnswersTheDeviceThroughTheGateway)
{
    Socket client = Socket::udp(*device);
    ASSERT_TRUE(client.connect(kGateway, 53));
    EXPECT_TRUE(answersWith(askOverUdp(client, addressQuestion(kName)), kAddress));

    // Over TCP each message has its length in front.
    QByteArray framed = addressQuestion(kName);
    framed.prepend(char(framed.size() & 0xFF)).prepend(char(framed.size() >> 8));
    Socket stream = Socket::tcp(*device);
    ASSERT_TRUE(stream.connect(kGateway, 53) && stream.send(framed));
    const std::optional<QByteArray> answer = stream.receive();
    EXPECT_TRUE(answer && answersWith(answer->mid(2), kAddress));
}

TEST_F(LoopbackResolver, LeavesTheDeviceNoOtherServiceOfTheLoopback)
{
    Socket stubTcp = Socket::tcp(*host);
    Socket loopbackTcp = Socket::tcp(*host);
    Socket stubUdp = Socket::udp(*host);
    Socket remote = Socket::udp(*host);
    ASSERT_TRUE(stubTcp.listen(kStub, kPort) && loopbackTcp.listen("127.0.0.1", kPort));
    ASSERT_TRUE(stubUdp.bind(kStub, kPort) && remote.bind(kServer, kPort));

    for (const char* address : {kGateway, "192.168.77.249", kStub})
        EXPECT_FALSE(Socket::tcp(*device).connect(address, kPort)) << address;
    for (const char* address : {kGateway, kStub, "127.0.0.1", kServer})
        injectUdp(address, kPort);
    EXPECT_EQ(remote.receive(), "!"); // the last packet has passed, so the others have had their chance
    EXPECT_FALSE(stubUdp.hasInput());
    EXPECT_FALSE(stubTcp.hasInput());
    EXPECT_FALSE(loopbackTcp.hasInput());
}

} // namespace
