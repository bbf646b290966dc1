#pragma once

#include "core/bytes.h"

#include <QtGlobal>

/// The private subnet last chosen for a stick's virtual network. Addresses are in network byte order.
/// Each way of choosing fills the record and returns the 12 bytes that tell the stick.
struct VirtualSubnet {
    quint32 deviceAddress = 0;
    quint32 netmask = 0;
    quint32 gateway = 0;
    quint32 network = 0;

    bytes chooseVirtualSubnet();
    bytes pickSubnet10Slash8();
    bytes pickSubnet10Slash24();
    bytes pickSubnet192168Slash24();

    /// Takes the addresses in host byte order.
    bytes packSubnetChoice(quint32 device, quint32 mask, quint32 host);
};

/// Whether gateway and device are two different hosts of the network. Addresses in host byte order.
bool isValidSubnetChoice(quint32 network, int prefixLength, quint32 gateway, quint32 deviceAddress);
