#pragma once

#include <QObject>
#include <QRect>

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

    /// Where the main window lies while the user sees it, the screen on which the user works with the
    /// application; empty while it is hidden, minimised or on another workspace. GUI thread.
    QRect mainWindowArea() const { return m_mainWindowArea ? m_mainWindowArea() : QRect(); }
    void setMainWindowArea(std::function<QRect()> answer) { m_mainWindowArea = std::move(answer); }

signals:
    /// Emit it, from any thread, to have the tray show a notice.
    void noticeRequested(const QString& title, const QString& message, NoticeIcon icon, int timeoutMs);
    /// The user is leaving the application: windows close and long waits end.
    void noticeHide();

private:
    std::function<bool()> m_trayAvailable;
    std::function<QRect()> m_mainWindowArea;
};
