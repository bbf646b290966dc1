#pragma once

#include <QObject>

/// In the order of QSystemTrayIcon::MessageIcon.
enum class NoticeIcon { None, Information, Warning, Critical };

/// The two messages between the tray and the folders below it, which cannot link to it.
class AppSignals : public QObject {
    Q_OBJECT

public:
    static AppSignals& instance();

signals:
    /// Emit it, from any thread, to have the tray show a notice.
    void noticeRequested(const QString& title, const QString& message, NoticeIcon icon, int timeoutMs);
    /// The user is leaving the application: windows close and long waits end.
    void noticeHide();
};
