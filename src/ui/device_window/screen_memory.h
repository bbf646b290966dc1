#pragma once

#include <QRect>
#include <QString>

#include <optional>

/// Remembers where a window was on a monitor that went away, to put it back when the monitor returns.
class ScreenMemory {
public:
    /// The window is at `geometry` on the named screen. Only the user changes its home screen: the
    /// window system also moves windows, just before it reports that their screen is gone.
    void record(const QString& screen, const QRect& geometry, bool placedByUser);
    /// `heldWindow` tells that the window is still on that screen, at `geometry`.
    void screenRemoved(const QString& screen, const QRect& availableArea, const QRect& geometry,
                       bool heldWindow);
    void screenAdded(const QString& screen);
    void forgetRemovedScreen() { m_removed.reset(); }

    /// The name of the removed screen once it is back.
    std::optional<QString> returnedScreen() const;
    /// The window's former place, relative to the available area that the returned screen has now.
    QRect formerGeometry(const QRect& availableArea) const;

private:
    struct RemovedScreen {
        QString name;
        QRect availableArea;
        QRect windowGeometry;
        bool returned = false;
    };

    QString m_homeScreen;
    QRect m_geometryAtHome;
    std::optional<RemovedScreen> m_removed;
};
