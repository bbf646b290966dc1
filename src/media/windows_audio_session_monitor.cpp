#include "media/windows_audio_session_monitor.h"

#include "media/sound_retry.h"
#include "platform/audio/sound_cancellation.h"
#include "platform/audio/sound_server.h"

#include <QDebug>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

/// What waits for the sound server: the connection, and the search for it while it is away or does not
/// answer. Lives on the monitor's thread.
class SoundServerWatch : public QObject {
public:
    using Report = std::function<void(int reason)>;

    /// `report` is called on any thread, and not after the destructor has returned.
    SoundServerWatch(Report report, std::shared_ptr<platform::SoundCancellation> cancellation)
        : m_report(std::move(report))
        , m_cancellation(std::move(cancellation))
        , m_retry(
              QStringLiteral("Sound server"), [this] { return watch(); }, this)
    {
    }

    /// Whether the default output is watched now.
    bool start()
    {
        m_retry.start();
        return m_watching;
    }

    void stop()
    {
        m_retry.stop();
        m_server.reset();
        m_watching = false;
    }

private:
    /// A server without an output is watched as well: it reports the output's arrival.
    std::optional<QString> watch()
    {
        m_watching = false;
        const bool connecting = !m_server || !m_server->isConnected();
        if (connecting) {
            if (std::optional<QString> failure = connectServer())
                return failure;
        }
        if (!m_server->watchDefaultOutput()) {
            const QString failure
                = "Cannot get default Windows audio render endpoint: " + m_server->errorString();
            if (m_server->failure() != platform::SoundFailure::NoDevice)
                return failure;
            qWarning().noquote() << failure;
            return std::nullopt;
        }
        m_watching = true;
        qInfo() << "Windows audio session invalidation monitor initialized";
        // The players find a server that came back by themselves, and open its default output; only a
        // default that changed while nothing watched is news to them.
        const QByteArray before = std::exchange(m_output, m_server->watchedOutput());
        if (connecting && !before.isEmpty() && before != m_output)
            m_report(int(platform::OutputChange::Replaced));
        return std::nullopt;
    }

    std::optional<QString> connectServer()
    {
        m_server.reset();
        auto server = std::make_unique<platform::SoundServer>(m_cancellation);
        if (!server->connect())
            return "Cannot create Windows audio device enumerator: " + server->errorString();
        const platform::SoundServer* const connection = server.get();
        if (!server->subscribe(
                [this, connection](platform::OutputChange change) { onChange(change, connection); }))
            return "Cannot register Windows audio endpoint notification: " + server->errorString();
        m_server = std::move(server);
        return std::nullopt;
    }

    /// On the sound server's thread.
    void onChange(platform::OutputChange change, const platform::SoundServer* connection)
    {
        m_report(int(change));
        if (change == platform::OutputChange::ServerShutdown) {
            QMetaObject::invokeMethod(
                this,
                [this, connection] {
                    // Unless the watch stopped, or found the server again, before it heard this.
                    if (m_server.get() != connection)
                        return;
                    m_watching = false;
                    m_retry.lost();
                },
                Qt::QueuedConnection);
        }
    }

    const Report m_report;
    const std::shared_ptr<platform::SoundCancellation> m_cancellation;
    SoundRetry m_retry;
    bool m_watching = false;
    QByteArray m_output; ///< the last one watched, also on a server that has gone since
    std::unique_ptr<platform::SoundServer> m_server; ///< ends first: it calls back into the rest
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
