#pragma once

#include "device/session/repeated_request.h"

#include <QObject>

class CommandChannel;

/// Brings the device's screen up, stage by stage. Each stage waits for an answer, and an answer that
/// finds another stage is stale and does nothing. A request that fails or is not answered in time is
/// asked again (`askRepeatedly`) before the start fails. Worker thread.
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

    /// Enters the first stage, whose request is `resetServer`.
    void begin(RepeatableRequest resetServer);
    /// The answer to `videoViewNeeded`.
    void continueAfterVideoViewInitialization(bool successful, const QString& reason);
    /// Back to `Idle`, whatever is still unanswered.
    void cancel();
    /// Fails the start in the stage where it is, for a part of the session that starts beside the
    /// stages. Does nothing once the start has been cancelled.
    void fail(const QString& reason);

signals:
    void videoViewNeeded();
    /// Comes beside the stages, once the protocol query is answered; when it cannot be, the start fails.
    void businessVersionReceived(int version);
    void screenStarted();
    void failed(ScreenStart::Stage stage, const QString& reason);

private:
    /// Enters `stage`, and returns the completion that leaves it for `next`.
    UsbCmdHandler::Completion await(Stage stage, void (ScreenStart::*next)());
    /// Enters `stage` and sends `request`, asking again while it fails, then goes on with `next`.
    void ask(Stage stage, RepeatableRequest request, void (ScreenStart::*next)());
    void askVersion();

    void prepareView();
    void setResolution();
    void setDensity();
    void startStream();
    void finish();

    CommandChannel& m_channel;
    Stage m_stage = Stage::Idle;
    UsbCmdHandler::Completion m_afterVideoView;
    int m_businessVersion = 0; ///< of the last answer to the protocol query
};
