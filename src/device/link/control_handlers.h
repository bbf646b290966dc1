#pragma once

#include "device/link/usb_cmd_handler.h"
#include "device/link/virtual_subnet.h"

// The handlers that ask the stick one thing and report its answer.

class GetProtocalCmdHandler : public UsbCmdHandler {
public:
    using UsbCmdHandler::UsbCmdHandler;

    /// Runs once, also on time-out: with the business version, or with none and the reason.
    using Completion = std::function<void(std::optional<int> businessVersion, const QString& reason)>;

    void getProtocal(Completion completion);
};

class ResetServerCmdHandler : public UsbCmdHandler {
public:
    using UsbCmdHandler::UsbCmdHandler;

    /// While a reset is pending nothing more is sent, and `completion` shares its result.
    void resetServer(Completion completion = {});
    /// Cancels the pending reset and drops every callback that waits for it.
    void cancelPending();

private:
    std::vector<Completion> m_completions;
};

class ResetScreenParametersHandler : public UsbCmdHandler {
public:
    using UsbCmdHandler::UsbCmdHandler;

    void resetScreenResolution(Completion completion);
    void resetScreenDensity(Completion completion);
};

class StartScreenCmdHandler : public UsbCmdHandler {
public:
    using UsbCmdHandler::UsbCmdHandler;

    void startScreen(Completion completion);
};

class StopScreenCmdHandler : public UsbCmdHandler {
public:
    using UsbCmdHandler::UsbCmdHandler;

    void stopScreen(Completion completion);
};

class SetNetworkMtuHandler : public UsbCmdHandler {
public:
    using UsbCmdHandler::UsbCmdHandler;

    void setNetworkMtu(uint32_t mtu, Completion completion);
};

class SetVirtualNetHandler : public UsbCmdHandler {
public:
    using UsbCmdHandler::UsbCmdHandler;

    /// Picks a random private subnet, which `subnet` holds once the stick has accepted it.
    void setVirtualNet(Completion completion);
    const VirtualSubnet& subnet() const { return m_subnet; }

private:
    VirtualSubnet m_subnet;
};

/// Carries secure-channel messages while the stick's operating system runs.
class SecurityProtocolHandler : public UsbCmdHandler {
public:
    SecurityProtocolHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);

    /// Waits for the reply in a local event loop. Empty if none came, which is logged.
    bytes exchange(const bytes& message);
};
