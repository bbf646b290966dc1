#pragma once

#include <QObject>

class OsFormUi;
class WindowGeometry;

/// Chooses the page of a device window, and sees the picture through the moments that disturb it.
class WindowPages : public QObject {
    Q_OBJECT

public:
    WindowPages(OsFormUi& ui, WindowGeometry& geometry);

    void showAuthPage();
    void showSplashPage(bool normalBoot);
    void showVideoPage();
    void showStartFailurePage();
    void stopWaitingForFirstFrame() { m_waitingForFirstFrame = false; }

    /// Keeps the native surface out of sight until the window system has brought the window up.
    void bridgeWindowShowing();
    /// Holds the picture still while new texts lay the window out again.
    void bridgeRetranslation();

signals:
    /// The device takes commands only while its screen is the page.
    void deviceControlsAvailable(bool available);

private:
    void showPage(QWidget* page);
    void onFirstFrameRendered();

    OsFormUi& m_ui;
    WindowGeometry& m_geometry;
    bool m_waitingForFirstFrame = false;
    int m_retranslationGeneration = 0;
};
