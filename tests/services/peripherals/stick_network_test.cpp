#include "support/network/networked_session.h"
#include "support/support.h"

namespace {

class StickNetwork : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(StickNetwork, CarriesAFileEachWayOverTheLink)
{
    if (const std::string reason = NetworkNamespace::whyUnavailable(); !reason.empty())
        GTEST_SKIP() << reason;
    const auto [businessVersion, mtu] = GetParam();
    NetworkedSession session({{"businessVersion", businessVersion}});

    const QByteArray upload = noise(2'000'000, 1);
    const QByteArray download = noise(2'000'000, 2);
    const NetworkedSession::Exchange result = session.exchange(upload, download);
    EXPECT_TRUE(result.atServer == upload);
    EXPECT_TRUE(result.atStick == download);
    EXPECT_EQ(session.stick().control("network")["mtu"], mtu);
    EXPECT_TRUE(session.stick().events("error").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(OldAndNewDevices, StickNetwork,
                         testing::Values(std::pair{8, 1500}, std::pair{19, 8192}));

} // namespace
