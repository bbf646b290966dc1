#pragma once

#include "ui/device_window/screen_memory.h"

#include <QObject>
#include <QTimer>

class OsFormUi;
class QScreen;
class WindowFrame;
class WindowGeometry;

/// Keeps a device window on a screen while monitors come and go.
class ScreenPlacement : public QObject {
    Q_OBJECT

public:
    ScreenPlacement(OsFormUi& ui, const WindowGeometry& geometry, const WindowFrame& frame);

signals:
    /// The window was placed after a change of screens.
    void placed();
    /// One of the layout passes that follow, while the window system settles.
    void relaidOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onShown();
    void onScreenRemoved(QScreen* screen);
    void schedule();
    void place();
    void relayOut(bool firstPass);
    void recordScreen(bool placedByUser);
    QScreen* returnedScreen() const;
    bool isShown() const;

    OsFormUi& m_ui;
    QWidget* m_window;
    const WindowGeometry& m_geometry;
    const WindowFrame& m_frame;
    ScreenMemory m_memory;
    QTimer m_timer;
    bool m_placing = false;
};
