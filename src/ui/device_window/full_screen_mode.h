#pragma once

#include "core/tarnix_key.h"

#include <QObject>
#include <QTimer>

class OsFormUi;
class TextToolTip;
class WindowGeometry;

/// Strips a device window down to its picture for full screen, and tells the user how to get back.
class FullScreenMode : public QObject {
    Q_OBJECT

public:
    FullScreenMode(OsFormUi& ui, WindowGeometry& geometry);

    void enter();
    void leave();
    /// The keys that leave full screen, which the hint names.
    void setExitKeys(const QSet<TarnixKey>& keys) { m_exitKeys = keys; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDecorated(bool decorated);
    /// Once the window covers its screen: a compositor lays a window that came before it beneath it.
    void showHintWhenFilling();
    void showHintIfFilling();
    void showHint();
    /// The middle of the hint's top edge, near the top of the window that covers the screen.
    QPoint hintAnchor() const;

    OsFormUi& m_ui;
    WindowGeometry& m_geometry;
    TextToolTip* m_hint;
    QSet<TarnixKey> m_exitKeys{kDefaultExitKey};
    QTimer m_hintDue; // runs out where the window manager never says that the window covers the screen
};
