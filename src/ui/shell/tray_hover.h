#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QRect>
#include <QTimer>

class QSystemTrayIcon;
class TrayMessageManager;

/// Opens the message list while the pointer rests on the tray icon, and closes it once the pointer has left
/// both. Trays report no hovering, so the pointer is polled, but only while something is unread.
///
/// A StatusNotifier host doesn't tell where the icon is, so there the list opens on request instead: beside
/// the pointer on a middle click, or from the menu in the screen's corner nearest the panel. Such a list
/// stays until the pointer has been on it and left, or for a while if it never comes.
class TrayHover : public QObject {
    Q_OBJECT

public:
    enum class Place { AtPointer, InPanelCorner };

    /// The icon, its menu and the list must outlive this object.
    TrayHover(QSystemTrayIcon& icon, TrayMessageManager& list);
    ~TrayHover() override;

    /// False where hovering the icon cannot open the list.
    bool knowsIconPlace() const;
    void openOnRequest(Place place);

    /// Where a list of `size` goes for a pointer at `cursor`, on a screen whose free area is `available`.
    static QPoint listPosition(QPoint cursor, QSize size, const QRect& available);
    /// The corner of the free area that lies at the end of the panel, which takes the edge where the free
    /// area falls shortest of the screen; at the bottom right when no panel keeps room for itself.
    static QPoint panelCorner(QSize size, const QRect& screen, const QRect& available);

private:
    void followPointer();
    bool showMessageList(QPoint position);

    QSystemTrayIcon& m_icon;
    TrayMessageManager& m_list;
    QTimer m_pollTimer;
    QRect m_clickedArea; ///< Stands in for the icon's place while a click holds the list open.
    bool m_requested = false;
    bool m_visited = false; ///< The pointer has been on a list that was opened on request.
    QDeadlineTimer m_unvisitedHold;
};
