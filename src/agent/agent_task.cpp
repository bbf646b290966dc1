#include "agent/agent_task.h"

#include "agent/gateway_codec.h"
#include "agent/web_socket_controller.h"
#include "core/uuid.h"

#include <QDebug>

AgentTask::AgentTask(WebSocketController& socket, std::chrono::milliseconds lingerTime)
    : m_socket(socket)
{
    m_lingerTimer.setSingleShot(true);
    m_lingerTimer.setInterval(lingerTime);
    connect(&m_lingerTimer, &QTimer::timeout, this, [this] {
        emit tipVisibleChanged(false);
        emit runningChanged(false);
    });
}

void AgentTask::handleEvent(const GatewayEvent& event)
{
    if (event.name == "start") {
        qInfo() << "gui start task...";
        m_taskUuid = createUuidString(true);
        m_lingerTimer.stop();
        if (!m_manualTakeover)
            emit tipVisibleChanged(true);
        emit runningChanged(true);
    } else if (event.name == "action") {
        qInfo() << "gui action task";
        if (!m_manualTakeover)
            emit descriptionChanged(event.value);
    } else if (event.name == "stop") {
        qInfo() << "gui stop task...";
        m_taskUuid.clear();
        m_lingerTimer.start();
    } else if (event.name == "paused") {
        qInfo() << "gui task paused...";
        emit paused();
        emit runningChanged(true);
    }
}

void AgentTask::cancel()
{
    if (sendTaskCommand("gui:cancel"))
        emit runningChanged(false);
}

void AgentTask::pause()
{
    sendTaskCommand("gui:user_pause");
}

void AgentTask::resume()
{
    if (sendTaskCommand("gui:user_resume"))
        emit runningChanged(true);
}

bool AgentTask::sendTaskCommand(const QString& channel)
{
    if (m_taskUuid.isEmpty()) {
        qWarning() << "cannot send task command: task uuid is empty";
        return false;
    }
    qInfo() << "send task command";
    if (QString error; !m_socket.sendTextMessage(buildGatewayTaskCommand(m_taskUuid, channel), &error))
        qWarning() << "websocket send failed:" << error;
    return true;
}
