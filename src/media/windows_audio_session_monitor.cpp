#include "media/windows_audio_session_monitor.h"

#include "platform/audio/sound_server.h"

#include <QDebug>

WindowsAudioSessionMonitor::WindowsAudioSessionMonitor(QObject* parent)
    : QObject(parent)
{
}

WindowsAudioSessionMonitor::~WindowsAudioSessionMonitor()
{
    stop();
}

bool WindowsAudioSessionMonitor::start()
{
    if (m_server && m_server->isConnected())
        return attachSession();

    m_server = std::make_unique<platform::SoundServer>();
    if (!m_server->connect())
        qWarning() << "Cannot create Windows audio device enumerator:" << m_server->lastError();
    else if (!m_server->subscribe([this](platform::OutputChange change) { postInvalidated(int(change)); }))
        qWarning() << "Cannot register Windows audio endpoint notification:" << m_server->lastError();
    else
        return attachSession();
    stop();
    return false;
}

bool WindowsAudioSessionMonitor::refresh()
{
    m_posted = false;
    return m_server && start();
}

void WindowsAudioSessionMonitor::stop()
{
    m_server.reset();
    m_posted = false;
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

void WindowsAudioSessionMonitor::postInvalidated(int reason)
{
    if (m_posted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            if (m_server)
                emit audioEndpointInvalidated(reason);
        },
        Qt::QueuedConnection);
}
