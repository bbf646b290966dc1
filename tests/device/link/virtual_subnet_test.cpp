/*
 * Checks which pairs of host addresses a subnet accepts, how a choice is packed, and that repeated
 * random choices stay valid while covering the three expected schemes.
 */
#include "device/link/virtual_subnet.h"
#include "support/support.h"

#include <QLoggingCategory>
#include <QtEndian>

#include <set>

namespace {

TEST(VirtualSubnet, OnlyTwoDifferentHostsOfTheNetworkAreValid)
{
    // With prefix 24, 0x0A0000FF is the broadcast address and 0x0A000102 lies in the next network.
    // With prefix 8, 0x0A0000FF is an ordinary host and 0x0AFFFFFF is the broadcast address.
    const struct {
        quint32 network;
        int prefixLength;
        quint32 gateway;
        quint32 device;
        bool valid;
    } cases[] = {
        {0x0A000000, 24, 0x0A000001, 0x0A000002, true},  {0x0A000000, 8, 0x0A000001, 0x0A0000FF, true},
        {0x0A000000, 8, 0x0A000001, 0x0A010200, true},   {0x0A000000, 8, 0x0A000001, 0x0AFFFFFF, false},
        {0x0A000000, 24, 0x0A000001, 0x0A000000, false}, {0x0A000000, 24, 0x0A000001, 0x0A000001, false},
        {0x0A000000, 24, 0x0A0000FF, 0x0A000002, false}, {0x0A000000, 24, 0x0A000001, 0x0A000102, false},
        {0x0A000004, 24, 0x0A000001, 0x0A000002, false}, {0x00000000, 0, 0x00000001, 0x00000002, false},
    };
    for (const auto& [network, prefixLength, gateway, device, valid] : cases)
        EXPECT_EQ(isValidSubnetChoice(network, prefixLength, gateway, device), valid) << std::hex << device;
}

TEST(VirtualSubnet, EveryChoiceIsUsableAndEverySchemeIsChosen)
{
    VirtualSubnet subnet;
    // The record holds device address, netmask and gateway in this order, high byte first.
    EXPECT_EQ(subnet.packSubnetChoice(0x0A010203, 0xFFFFFF00, 0x0A010201),
              hexToBytes("0a010203ffffff000a010201"));

    QLoggingCategory::setFilterRules("default.info=false");
    std::set<std::pair<int, int>> schemes;
    for (int i = 0; i < 3000; ++i) {
        const bytes record = subnet.chooseVirtualSubnet();
        // The fields are kept in network byte order, so they are converted before any arithmetic.
        const quint32 network = qFromBigEndian(subnet.network);
        const int prefixLength = std::popcount(subnet.netmask);
        ASSERT_EQ(qFromBigEndian(subnet.gateway), network + 1);
        ASSERT_TRUE(
            isValidSubnetChoice(network, prefixLength, network + 1, qFromBigEndian(subnet.deviceAddress)));
        // The second byte varies within 10.x.x.x, so those collapse to 10, while 192.168 becomes
        // 192 * 1000 + 168 = 192168.
        schemes.insert({record[0] == 10 ? 10 : record[0] * 1000 + record[1], prefixLength});
    }
    EXPECT_EQ(schemes, (std::set<std::pair<int, int>>{{10, 8}, {10, 24}, {192'168, 24}}));
}

} // namespace
