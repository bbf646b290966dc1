#pragma once

#include <QImage>
#include <QStringList>

class QWidget;

// The real screen, mouse and keyboard of a test that NEEDS display.

/// Returns what it printed, trimmed; empty when it failed.
QString xdotool(const QStringList& arguments);

/// Where a point of a widget lies on the screen, in device pixels as xdotool wants them.
QPoint screenPosition(const QWidget* widget, QPoint point);

void clickAt(QPoint screenPoint, Qt::MouseButton button = Qt::LeftButton);
void clickOn(const QWidget* widget, Qt::MouseButton button = Qt::LeftButton);

QImage grabScreen();

/// The browser and file manager of the desktop's opener while this lives, which notes the address of each
/// page and folder that it is given. Without one, the sandbox has neither.
class RecordingBrowser {
public:
    RecordingBrowser();
    ~RecordingBrowser();
    Q_DISABLE_COPY_MOVE(RecordingBrowser)

    QStringList opened() const;

private:
    const QString m_folder;
};
