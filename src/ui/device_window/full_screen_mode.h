#pragma once

#include "core/tarnix_key.h"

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
    /// The keys that leave full screen, which the hint names.
    void setExitKeys(const QSet<TarnixKey>& keys) { m_exitKeys = keys; }

private:
    void setDecorated(bool decorated);
    void showHint();

    OsFormUi& m_ui;
    WindowGeometry& m_geometry;
    TextToolTip* m_hint;
    QSet<TarnixKey> m_exitKeys{kDefaultExitKey};
};
