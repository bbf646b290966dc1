#pragma once

#include <QCoreApplication>

class OsFormUi;
class TextToolTip;
class WindowGeometry;

/// Strips a device window down to its picture for full screen, and tells the user how to get back.
class FullScreenMode {
    Q_DECLARE_TR_FUNCTIONS(FullScreenMode)

public:
    FullScreenMode(OsFormUi& ui, WindowGeometry& geometry);

    void enter();
    void leave();
    void setExitShortcutText(const QString& text) { m_exitShortcutText = text; }

private:
    void setDecorated(bool decorated);
    void showHint();

    OsFormUi& m_ui;
    WindowGeometry& m_geometry;
    TextToolTip* m_hint;
    QString m_exitShortcutText;
};
