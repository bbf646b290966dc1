#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>

class QSystemTrayIcon;
class TrayMessageManager;

/// Opens the message list while the pointer rests on the tray icon, and closes it once the pointer has left
/// both. Trays report no hovering, so the pointer is polled, but only while something is unread. A middle
/// click opens the list too, for the trays that don't tell where the icon is.
class TrayHover : public QObject {
    Q_OBJECT

public:
    /// The icon, its menu and the list must outlive this object.
    TrayHover(QSystemTrayIcon& icon, TrayMessageManager& list);
    ~TrayHover() override;

    /// Where a list of `size` goes for a pointer at `cursor`, on a screen whose free area is `available`.
    static QPoint listPosition(QPoint cursor, QSize size, const QRect& available);

private:
    void followPointer();
    void openAtClick();
    void showMessageList();

    QSystemTrayIcon& m_icon;
    TrayMessageManager& m_list;
    QTimer m_pollTimer;
    QRect m_clickedArea; ///< Stands in for the icon's place while a click holds the list open.
};
