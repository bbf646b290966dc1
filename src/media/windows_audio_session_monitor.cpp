#include "media/windows_audio_session_monitor.h"

#include "platform/audio/sound_server.h"

#include <QDebug>

#include <algorithm>
#include <utility>

using namespace std::chrono_literals;

namespace {

// A server that restarts is back within a moment; one that is not there at all is looked for at the
// longest interval, which costs one refused connection.
constexpr std::chrono::milliseconds kFirstReconnectDelay = 250ms;
constexpr std::chrono::milliseconds kLongestReconnectDelay = 8s;

} // namespace

WindowsAudioSessionMonitor::WindowsAudioSessionMonitor(QObject* parent)
    : QObject(parent)
    , m_reconnectTimer(this)
    , m_reconnectDelay(kFirstReconnectDelay)
{
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &WindowsAudioSessionMonitor::reconnect);
}

WindowsAudioSessionMonitor::~WindowsAudioSessionMonitor()
{
    stop();
}

bool WindowsAudioSessionMonitor::start()
{
    m_started = true;
    if (m_server && m_server->isConnected())
        return attachSession();

    m_server.reset();
    if (connectServer())
        return attachSession();
    m_reconnectTimer.start(m_reconnectDelay);
    return false;
}

bool WindowsAudioSessionMonitor::refresh()
{
    m_posted = false;
    return m_started && start();
}

void WindowsAudioSessionMonitor::stop()
{
    m_started = false;
    m_reconnectTimer.stop();
    m_reconnectDelay = kFirstReconnectDelay;
    m_serverMissed = false;
    m_server.reset();
    m_posted = false;
}

bool WindowsAudioSessionMonitor::connectServer()
{
    auto server = std::make_unique<platform::SoundServer>();
    const char* failure = nullptr;
    if (!server->connect())
        failure = "Cannot create Windows audio device enumerator:";
    else if (!server->subscribe([this](platform::OutputChange change) { postInvalidated(int(change)); }))
        failure = "Cannot register Windows audio endpoint notification:";
    if (failure) {
        if (!std::exchange(m_serverMissed, true)) // then quiet until it is back
            qWarning() << failure << server->lastError();
        return false;
    }

    if (std::exchange(m_serverMissed, false))
        qInfo() << "Sound server reached again";
    m_server = std::move(server);
    m_reconnectTimer.stop();
    m_reconnectDelay = kFirstReconnectDelay;
    return true;
}

bool WindowsAudioSessionMonitor::attachSession()
{
    if (!m_server->watchDefaultOutput()) {
        qWarning() << "Cannot get default Windows audio render endpoint:" << m_server->lastError();
        return false;
    }
    qInfo() << "Windows audio session invalidation monitor initialized";
    return true;
}

void WindowsAudioSessionMonitor::reconnect()
{
    if (connectServer()) {
        // What played on the server that went has to be opened on this one.
        postInvalidated(int(platform::OutputChange::Replaced));
        return;
    }
    m_reconnectDelay = std::min(m_reconnectDelay * 2, kLongestReconnectDelay);
    m_reconnectTimer.start(m_reconnectDelay);
}

void WindowsAudioSessionMonitor::postInvalidated(int reason)
{
    if (m_posted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            if (m_started)
                emit audioEndpointInvalidated(reason);
        },
        Qt::QueuedConnection);
}
