#pragma once

#include <QIcon>
#include <QSystemTrayIcon>
#include <QTimer>

/// A tray icon that can blink.
class TrayIcon : public QSystemTrayIcon {
    Q_OBJECT

public:
    explicit TrayIcon(QObject* parent = nullptr);

    /// A null picture is replaced by the desktop's application icon.
    void setPicture(const QIcon& picture);
    /// Blinking starts with the dark phase; stopping it brings the picture back at once.
    void setBlinking(bool blinking);

private:
    void setDark(bool dark);

    QIcon m_picture;
    QIcon m_blank;
    QTimer m_blinkTimer;
    bool m_dark = false;
};
