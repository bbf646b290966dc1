#pragma once

#include <QImage>
#include <QStringList>

#include <memory>

class QProcess;
class QWidget;

// The real screen, mouse and keyboard of a test that NEEDS display.

/// Returns what it printed, trimmed; empty when it failed.
QString xdotool(const QStringList& arguments);

/// Where a point of a widget lies on the screen, in device pixels as xdotool wants them.
QPoint screenPosition(const QWidget* widget, QPoint point);

void clickAt(QPoint screenPoint, Qt::MouseButton button = Qt::LeftButton);
void clickOn(const QWidget* widget, Qt::MouseButton button = Qt::LeftButton);
/// Clicks a widget of a window that has only just been shown, once the pointer has reached it: a compositor
/// can show a window a while after the X server has, and until then the pointer reaches what lay beneath.
/// False when it never did.
[[nodiscard]] bool clickOnceReached(const QWidget* widget, Qt::MouseButton button = Qt::LeftButton);

/// A top-level window's own area as the X server has it, in device pixels; empty while it is not viewable.
QRect areaOnServer(const QWidget& window);

QImage grabScreen();
/// A part of the screen that a window covers, in device pixels, read from the window itself. On a rootless
/// X server, as Xwayland is, the screen holds no picture, and this is the way to see a window's.
QImage grabWindowArea(const QString& windowId, QRect area);
/// Whether the screen holds no picture of the windows on it, as under Xwayland.
bool isRootless();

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

/// The active window as the X server has it, in decimal as xdotool prints it; empty when there is none.
QString activeWindow();

/// Whether the window manager has marked the window as wanting the user's attention.
bool wantsAttention(const QWidget* window);

/// A window of another program, with the keyboard once it is made, that shows what is typed into it. It runs
/// `tarnix-typist`, which a test that uses it names in USES.
class OtherProgram {
public:
    OtherProgram();
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    /// False when its window did not come up, or did not get the keyboard.
    bool isReady() const { return !m_window.isEmpty(); }
    QString window() const { return m_window; }
    bool hasTheKeyboard() const;
    /// Clicks into it, as the user would before typing.
    void click() const;
    QString text();

private:
    std::unique_ptr<QProcess> m_process;
    QString m_window;
    QString m_text;
};
