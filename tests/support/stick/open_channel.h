#pragma once

#include "device/link/usb_cmd_receiver.h"
#include "support/stick/simulated_stick.h"

/// The host's end of the command channel to a stick in OS mode, with its receiver running and buffers
/// of a session's sizes. Handlers are made from it: `VBinderCmdHandler handler(channel.usbIo,
/// channel.router)`.
struct OpenChannel {
    explicit OpenChannel(const SimulatedStick& stick)
        : usbIo(stick.open())
    {
        constexpr size_t kMiB = 1024 * 1024;
        receiver.registerRecvBuffer(CmdRespType::ReadScreen, 3 * kMiB);
        receiver.registerRecvBuffer(CmdRespType::ReadAudio, 16384);
        receiver.registerRecvBuffer(CmdRespType::ReadNetwork, 2 * kMiB);
        receiver.registerRecvBuffer(CmdRespType::ReadBinder, 4 * kMiB);
        receiver.registerRecvBuffer(CmdRespType::SecurityReply, 8192);
        receiver.startReading();
    }

    QSharedPointer<UsbIo> usbIo;
    QSharedPointer<UsbCmdRouter> router = QSharedPointer<UsbCmdRouter>::create();
    UsbCmdReceiver receiver{usbIo, router};
};
