#pragma once

#include <QObject>
#include <QTimer>

class WebSocketController;
struct GatewayEvent;

/// Follows the task that the agent runs on the device, and sends the user's commands for it. GUI thread.
class AgentTask : public QObject {
    Q_OBJECT

public:
    /// How long a finished task stays on show, in case another follows.
    static constexpr std::chrono::milliseconds kLingerTime{3000};

    explicit AgentTask(WebSocketController& socket, std::chrono::milliseconds lingerTime = kLingerTime);

    void handleEvent(const GatewayEvent& event);
    void cancel();
    void pause();
    void resume();
    /// While the user has taken over, the task's start and actions are not announced.
    void setManualTakeover(bool on) { m_manualTakeover = on; }

signals:
    void tipVisibleChanged(bool visible);
    void descriptionChanged(const QString& text);
    void paused();
    void runningChanged(bool running);

private:
    bool sendTaskCommand(const QString& channel);

    WebSocketController& m_socket;
    QTimer m_lingerTimer;
    QString m_taskUuid; // empty between tasks
    bool m_manualTakeover = false;
};
