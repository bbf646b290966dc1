#include "device/link/virtual_subnet.h"

#include "core/byte_writer.h"

#include <QDebug>
#include <QHostAddress>
#include <QRandomGenerator>

namespace {

constexpr quint32 kNetwork10 = 0x0A000000;
constexpr quint32 kNetwork192168 = 0xC0A80000;

constexpr quint32 maskOf(int prefixLength)
{
    return prefixLength == 0 ? 0 : ~quint32(0) << (32 - prefixLength);
}

/// Draws the last `randomOctets` of the device's address until it suits the subnet that it falls in.
bytes pick(VirtualSubnet& subnet, quint32 range, int randomOctets, int prefixLength)
{
    const quint32 mask = maskOf(prefixLength);
    for (;;) {
        quint32 device = range;
        for (int octet = randomOctets - 1; octet >= 0; --octet)
            device |= QRandomGenerator::global()->bounded(256u) << (8 * octet);
        const quint32 network = device & mask;
        const quint32 gateway = network + 1;
        if (isValidSubnetChoice(network, prefixLength, gateway, device)) {
            subnet.network = qToBigEndian(network);
            return subnet.packSubnetChoice(device, mask, gateway);
        }
    }
}

} // namespace

bytes VirtualSubnet::chooseVirtualSubnet()
{
    qInfo("=========virtual net=========");
    switch (QRandomGenerator::global()->bounded(3)) {
    case 0:
        return pickSubnet10Slash8();
    case 1:
        return pickSubnet10Slash24();
    default:
        return pickSubnet192168Slash24();
    }
}

bytes VirtualSubnet::pickSubnet10Slash8()
{
    return pick(*this, kNetwork10, 3, 8);
}

bytes VirtualSubnet::pickSubnet10Slash24()
{
    return pick(*this, kNetwork10, 3, 24);
}

bytes VirtualSubnet::pickSubnet192168Slash24()
{
    return pick(*this, kNetwork192168, 2, 24);
}

bytes VirtualSubnet::packSubnetChoice(quint32 device, quint32 mask, quint32 host)
{
    qInfo() << "===V-netMask===" << QHostAddress(mask);
    qInfo() << "===V-Host======" << QHostAddress(host);
    qInfo() << "===V-ip========" << QHostAddress(device);
    qInfo("=============end=============");
    deviceAddress = qToBigEndian(device);
    netmask = qToBigEndian(mask);
    gateway = qToBigEndian(host);
    return ByteWriter(std::endian::big).u32(device).u32(mask).u32(host).take();
}

bool isValidSubnetChoice(quint32 network, int prefixLength, quint32 gateway, quint32 deviceAddress)
{
    const quint32 mask = maskOf(prefixLength);
    const auto isHostOfNetwork = [&](quint32 address) {
        const quint32 hostPart = address & ~mask;
        return (address & mask) == network && hostPart != 0 && hostPart != ~mask;
    };
    return network != 0 && isHostOfNetwork(gateway) && isHostOfNetwork(deviceAddress)
           && deviceAddress != gateway;
}
