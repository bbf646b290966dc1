#pragma once

#include <QObject>

#include <functional>

/// In the order of QSystemTrayIcon::MessageIcon.
enum class NoticeIcon { None, Information, Warning, Critical };

/// What the tray and the folders below it, which cannot link to it, tell each other.
class AppSignals : public QObject {
    Q_OBJECT

public:
    static AppSignals& instance();

    /// Whether a window hidden to the tray can be brought back from it, where the tray says so. Every window
    /// that offers the tray asks this, and offers to minimise instead where it is false. GUI thread.
    bool isTrayAvailable() const { return m_trayAvailable && m_trayAvailable(); }
    void setTrayAvailability(std::function<bool()> answer) { m_trayAvailable = std::move(answer); }

signals:
    /// Emit it, from any thread, to have the tray show a notice.
    void noticeRequested(const QString& title, const QString& message, NoticeIcon icon, int timeoutMs);
    /// The user is leaving the application: windows close and long waits end.
    void noticeHide();

private:
    std::function<bool()> m_trayAvailable;
};
