#include "device/link/control_handlers.h"

#include <QEventLoop>

using namespace std::chrono_literals;
using UsbCommand::words;

namespace {

constexpr UsbCommand::Versions kHostVersions{.protocol = 2, .business = 18};
constexpr uint32_t kScreenWidth = 1080;
constexpr uint32_t kScreenHeight = 1520;
constexpr uint32_t kScreenDensity = 240;
constexpr auto kSecureReplyTimeout = 2000ms;

} // namespace

void GetProtocalCmdHandler::getProtocal(Completion completion)
{
    const auto onResponse = [completion](const UsbResponse& response) {
        if (!response.succeeded()) {
            completion(std::nullopt, QStringLiteral("protocol query response is invalid"));
            return;
        }
        const std::optional<UsbCommand::Versions> versions = UsbCommand::readVersions(*response.message);
        if (!versions) {
            qWarning("Msg Len(%zu) Error: %s", response.message->size(),
                     "not an answer to the protocol query");
            completion(std::nullopt, QStringLiteral("protocol query response is invalid"));
            return;
        }
        qInfo("Get Protocal %d, Bussiness %d", int(versions->protocol), int(versions->business));
        completion(int(versions->business), {});
    };
    cancelPendingRequest();
    submit({.command = CmdRespType::GetProtocol,
            .payload = words({kHostVersions.protocol, kHostVersions.business}),
            .onResponse = onResponse,
            .onFailure = [completion](const QString& reason) { completion(std::nullopt, reason); }});
}

void ResetServerCmdHandler::resetServer(Completion completion)
{
    if (!isWaitingResp())
        m_completions.clear();
    if (completion)
        m_completions.push_back(std::move(completion));
    if (isWaitingResp())
        return;
    command(CmdRespType::ResetServer, {}, "reset server response is invalid",
            [this](bool successful, const QString& reason) {
                for (const Completion& waiting : std::exchange(m_completions, {}))
                    waiting(successful, reason);
            });
}

void ResetServerCmdHandler::cancelPending()
{
    m_completions.clear();
    cancelPendingRequest();
}

void ResetScreenParametersHandler::resetScreenResolution(Completion completion)
{
    command(CmdRespType::ScreenResolution, words({kScreenWidth, kScreenHeight}),
            "screen resolution response is invalid", std::move(completion));
}

void ResetScreenParametersHandler::resetScreenDensity(Completion completion)
{
    command(CmdRespType::ScreenDensity, words({kScreenDensity}), "screen density response is invalid",
            std::move(completion));
}

void StartScreenCmdHandler::startScreen(Completion completion)
{
    command(CmdRespType::StartScreen, {}, "start screen response is invalid", std::move(completion));
}

void StopScreenCmdHandler::stopScreen(Completion completion)
{
    command(CmdRespType::StopScreen, {}, "stop screen response is invalid", std::move(completion));
}

void SetNetworkMtuHandler::setNetworkMtu(uint32_t mtu, Completion completion)
{
    command(CmdRespType::NetworkMtu, words({mtu}), "set network mtu response is invalid",
            std::move(completion));
}

void SetVirtualNetHandler::setVirtualNet(Completion completion)
{
    command(CmdRespType::VirtualNet, m_subnet.chooseVirtualSubnet(), "set virtual net response is invalid",
            [completion = std::move(completion)](bool successful, const QString& reason) {
                if (successful)
                    qInfo("set virtual net work parameters complete");
                completion(successful, reason);
            });
}

SecurityProtocolHandler::SecurityProtocolHandler(QSharedPointer<UsbIo> usbIo,
                                                 QSharedPointer<UsbCmdRouter> router)
    : UsbCmdHandler(std::move(usbIo), std::move(router))
{
    setResponseTimeout(kSecureReplyTimeout);
}

bytes SecurityProtocolHandler::exchange(const bytes& message)
{
    bytes reply;
    QString failure;
    const auto onResponse = [&](const UsbResponse& response) {
        if (response.succeeded())
            reply.assign(response.message->begin() + UsbCommand::kResponseHeaderSize,
                         response.message->end());
        else
            failure = "secure-channel response is invalid";
    };
    submit({.command = CmdRespType::Security,
            .payload = message,
            .onResponse = onResponse,
            .onFailure = [&](const QString& reason) { failure = reason; }});

    if (failure.isEmpty()) {
        QEventLoop loop;
        connect(this, &UsbCmdHandler::WaitingRespChanged, &loop, &QEventLoop::quit);
        loop.exec();
        // The loop also ends when its thread is told to quit, and the callbacks must not outlive this call.
        cancelPendingRequest();
    }
    if (!failure.isEmpty())
        qWarning("Secure exchange failed: %s", qPrintable(failure));
    return reply;
}
