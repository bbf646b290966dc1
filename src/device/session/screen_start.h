#pragma once

#include "device/link/usb_cmd_handler.h"

#include <QObject>

class CommandChannel;

/// Brings the device's screen up, stage by stage. Each stage waits for an answer, and an answer that
/// finds another stage is stale and does nothing. Worker thread.
class ScreenStart : public QObject {
    Q_OBJECT

public:
    enum class Stage {
        Idle,
        ResettingServer,
        PreparingView,
        SettingResolution,
        SettingDensity,
        StartingStream,
        Running
    };

    explicit ScreenStart(CommandChannel& channel);

    /// Enters the first stage. Returns where the outcome of the server reset has to go.
    UsbCmdHandler::Completion begin();
    /// The answer to `videoViewNeeded`.
    void continueAfterVideoViewInitialization(bool successful, const QString& reason);
    /// Back to `Idle`, whatever is still unanswered.
    void cancel();
    /// Fails the start in the stage where it is, for a part of the session that starts beside the
    /// stages. Does nothing once the start has been cancelled.
    void fail(const QString& reason);

signals:
    void videoViewNeeded();
    /// Comes whenever the device answers, if at all; no stage waits for it.
    void businessVersionReceived(int version);
    void screenStarted();
    void failed(ScreenStart::Stage stage, const QString& reason);

private:
    /// Enters `stage`, and returns the completion that leaves it for `next`.
    UsbCmdHandler::Completion await(Stage stage, void (ScreenStart::*next)());

    void prepareView();
    void setResolution();
    void setDensity();
    void startStream();
    void finish();

    CommandChannel& m_channel;
    Stage m_stage = Stage::Idle;
    UsbCmdHandler::Completion m_afterVideoView;
};
