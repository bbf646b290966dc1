#include "device/session/screen_start.h"

#include "device/session/command_channel.h"

#include <utility>

ScreenStart::ScreenStart(CommandChannel& channel)
    : m_channel(channel)
{
}

UsbCmdHandler::Completion ScreenStart::begin()
{
    return await(Stage::ResettingServer, &ScreenStart::prepareView);
}

void ScreenStart::continueAfterVideoViewInitialization(bool successful, const QString& reason)
{
    if (const auto completion = std::exchange(m_afterVideoView, {}))
        completion(successful, reason.isEmpty() ? QStringLiteral("initialize video view failed") : reason);
}

void ScreenStart::cancel()
{
    m_stage = Stage::Idle;
    m_channel.cancelScreenRequests();
    m_channel.protocol.cancelPendingRequest();
}

void ScreenStart::fail(const QString& reason)
{
    if (m_stage != Stage::Idle)
        emit failed(m_stage, reason);
}

UsbCmdHandler::Completion ScreenStart::await(Stage stage, void (ScreenStart::*next)())
{
    m_stage = stage;
    return [this, stage, next](bool successful, const QString& reason) {
        if (m_stage != stage)
            return;
        if (successful)
            (this->*next)();
        else
            emit failed(stage, reason);
    };
}

void ScreenStart::prepareView()
{
    m_afterVideoView = await(Stage::PreparingView, &ScreenStart::setResolution);
    emit videoViewNeeded();
}

void ScreenStart::setResolution()
{
    m_channel.screenParameters.resetScreenResolution(
        await(Stage::SettingResolution, &ScreenStart::setDensity));
}

void ScreenStart::setDensity()
{
    m_channel.protocol.getProtocal([this](int version) { emit businessVersionReceived(version); });
    m_channel.screenParameters.resetScreenDensity(await(Stage::SettingDensity, &ScreenStart::startStream));
}

void ScreenStart::startStream()
{
    m_channel.startScreen.startScreen(await(Stage::StartingStream, &ScreenStart::finish));
}

void ScreenStart::finish()
{
    m_stage = Stage::Running;
    emit screenStarted();
}
