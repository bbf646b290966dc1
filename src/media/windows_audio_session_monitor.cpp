#include "media/windows_audio_session_monitor.h"

#include "platform/audio/sound_cancellation.h"
#include "platform/audio/sound_server.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

using namespace std::chrono_literals;

namespace {

// A server that restarts is back within a moment; one that is not there at all is looked for at the
// longest interval, which costs one refused connection.
constexpr std::chrono::milliseconds kFirstReconnectDelay = 250ms;
constexpr std::chrono::milliseconds kLongestReconnectDelay = 8s;

} // namespace

/// What waits for the sound server: the connection, and the search for it while it is away. Lives on the
/// monitor's thread.
class SoundServerWatch : public QObject {
public:
    using Report = std::function<void(int reason)>;

    /// `report` is called on any thread, and not after the destructor has returned.
    SoundServerWatch(Report report, std::shared_ptr<platform::SoundCancellation> cancellation)
        : m_report(std::move(report))
        , m_cancellation(std::move(cancellation))
        , m_reconnectTimer(this)
        , m_reconnectDelay(kFirstReconnectDelay)
    {
        m_reconnectTimer.setSingleShot(true);
        connect(&m_reconnectTimer, &QTimer::timeout, this, &SoundServerWatch::reconnect);
    }

    /// Whether the default output is watched now.
    bool start()
    {
        if (m_server && m_server->isConnected())
            return attachSession();

        m_server.reset();
        if (connectServer())
            return attachSession();
        if (!m_reconnectTimer.isActive())
            m_reconnectTimer.start(m_reconnectDelay);
        return false;
    }

    void stop()
    {
        m_reconnectTimer.stop();
        m_reconnectDelay = kFirstReconnectDelay;
        m_serverMissed = false;
        m_server.reset();
    }

private:
    bool connectServer()
    {
        auto server = std::make_unique<platform::SoundServer>(m_cancellation);
        const char* failure = nullptr;
        if (!server->connect())
            failure = "Cannot create Windows audio device enumerator:";
        else if (!server->subscribe([this](platform::OutputChange change) { m_report(int(change)); }))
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

    bool attachSession()
    {
        if (!m_server->watchDefaultOutput()) {
            qWarning() << "Cannot get default Windows audio render endpoint:" << m_server->lastError();
            return false;
        }
        qInfo() << "Windows audio session invalidation monitor initialized";
        return true;
    }

    void reconnect()
    {
        if (connectServer()) {
            // What played on the server that went has to be opened on this one.
            m_report(int(platform::OutputChange::Replaced));
            return;
        }
        m_reconnectDelay = std::min(m_reconnectDelay * 2, kLongestReconnectDelay);
        m_reconnectTimer.start(m_reconnectDelay);
    }

    const Report m_report;
    const std::shared_ptr<platform::SoundCancellation> m_cancellation;
    std::unique_ptr<platform::SoundServer> m_server;
    QTimer m_reconnectTimer; ///< runs while started without a server
    std::chrono::milliseconds m_reconnectDelay;
    bool m_serverMissed = false; ///< said so in the log, and not reached since
};

WindowsAudioSessionMonitor::WindowsAudioSessionMonitor(QObject* parent)
    : QObject(parent)
    , m_cancellation(std::make_shared<platform::SoundCancellation>())
    , m_watch(
          m_thread.create<SoundServerWatch>([this](int reason) { postInvalidated(reason); }, m_cancellation))
{
}

WindowsAudioSessionMonitor::~WindowsAudioSessionMonitor()
{
    m_cancellation->cancel(); // so that its thread ends without waiting for the sound server
    stop();
}

void WindowsAudioSessionMonitor::start()
{
    m_started = true;
    watch(true);
}

void WindowsAudioSessionMonitor::refresh()
{
    m_posted = false;
    if (m_started)
        watch(false);
    else
        emit refreshed(false);
}

void WindowsAudioSessionMonitor::stop()
{
    m_started = false;
    m_posted = false;
    QMetaObject::invokeMethod(m_watch, &SoundServerWatch::stop);
}

void WindowsAudioSessionMonitor::watch(bool starting)
{
    QMetaObject::invokeMethod(m_watch, [this, starting] {
        const bool watching = m_watch->start();
        QMetaObject::invokeMethod(
            this,
            [this, starting, watching] {
                if (!m_started)
                    return;
                if (starting)
                    emit started(watching);
                else
                    emit refreshed(watching);
            },
            Qt::QueuedConnection);
    });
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
