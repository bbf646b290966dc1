/*
 * Drives and inspects the real X screen through command-line tools: xdotool moves the pointer and
 * clicks, while xwininfo, xprop and import report on windows. Positions are in device pixels, so
 * widget coordinates pass through screenPosition before they reach the mouse. Two classes add
 * outside partners, a browser that logs what it is given and a second program that can hold the
 * keyboard.
 */
#include "support/desktop.h"

#include "platform/desktop/device_pixels.h"
#include "support/files.h"
#include "support/locations.h"
#include "support/run.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

QString xdotool(const QStringList& arguments)
{
    const RunResult result = run("xdotool", arguments);
    return result.succeeded() ? QString::fromUtf8(result.output).trimmed() : QString();
}

QPoint screenPosition(const QWidget* widget, QPoint point)
{
    // The X server is asked, because Qt can miss where the window manager puts a frameless window.
    const QWidget* window = widget->window();
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-id", QString::number(window->winId())});
    xwininfo.waitForFinished();
    const QString info = xwininfo.readAllStandardOutput();
    const auto origin
        = QRegularExpression(R"(Absolute upper-left X: +(\S+)\s+Absolute upper-left Y: +(\S+))").match(info);
    // Without an answer from the server, Qt's own idea of the position has to do.
    if (!origin.hasMatch())
        return platform::toDevicePixels(widget->mapToGlobal(point));
    // The server's origin is already in device pixels, and only the offset within the window needs
    // scaling: with the origin at (100, 50), an offset of (10, 20) and a ratio of 2, the result is
    // (120, 90).
    return QPoint(origin.captured(1).toInt(), origin.captured(2).toInt())
           + widget->mapTo(window, point) * widget->devicePixelRatio();
}

void clickAt(QPoint screenPoint, Qt::MouseButton button)
{
    // X numbers the buttons 1 for left, 2 for middle and 3 for right; a button other than the
    // first two is sent as 3.
    const char* number = button == Qt::LeftButton ? "1" : button == Qt::MiddleButton ? "2" : "3";
    xdotool(
        {"mousemove", QString::number(screenPoint.x()), QString::number(screenPoint.y()), "click", number});
}

void clickOn(const QWidget* widget, Qt::MouseButton button)
{
    clickAt(screenPosition(widget, widget->rect().center()), button);
}

bool clickOnceReached(const QWidget* widget, Qt::MouseButton button)
{
    // Moved by a pixel each time, as a compositor tells the window under a pointer that moves.
    int nudge = 0;
    const bool reached = waitUntil([&] {
        // The nudge alternates between 1 and 0, so each try really moves the pointer but never
        // strays more than a pixel from the centre. The position is asked for anew each time, as
        // the window may still be moving into place.
        const QPoint at = screenPosition(widget, widget->rect().center()) + QPoint(nudge ^= 1, 0);
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        return widget->underMouse();
    });
    if (reached)
        clickOn(widget, button);
    return reached;
}

QRect areaOnServer(const QWidget& window)
{
    const QString info = run("xwininfo", {"-id", QString::number(window.winId())}).output;
    // The pattern also demands the state IsViewable, so a window that is not mapped does not match
    // and gives an empty rectangle.
    const auto match
        = QRegularExpression(R"(Absolute upper-left X: +(-?\d+)\s+Absolute upper-left Y: +(-?\d+))"
                             R"([\s\S]*Width: +(\d+)\s+Height: +(\d+)[\s\S]*Map State: IsViewable)")
              .match(info);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
            match.captured(4).toInt()};
}

QImage grabScreen()
{
    // Window 0 stands for the whole screen.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

QImage grabWindowArea(const QString& windowId, QRect area)
{
    const QString info = run("xwininfo", {"-id", windowId}).output;
    const auto origin
        = QRegularExpression(R"(Absolute upper-left X: +(-?\d+)\s+Absolute upper-left Y: +(-?\d+))")
              .match(info);
    if (!origin.hasMatch())
        return {};
    const QImage window = QImage::fromData(run("import", {"-window", windowId, "png:-"}).output);
    // The picture starts at the window's corner but the area is given on the screen, so the origin
    // is subtracted: an area at x 300 of a window at x 200 is cut out from x 100.
    return window.copy(area.translated(-origin.captured(1).toInt(), -origin.captured(2).toInt()));
}

bool isRootless()
{
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

RecordingBrowser::RecordingBrowser()
    : m_folder(makeTempFolder())
{
    const QString program = m_folder + "/browser";
    // The script appends its first argument to a log named after itself, here browser.log in the
    // same folder, one line for each opening.
    writeFile(program, "#!/bin/sh\necho \"$1\" >>\"$0.log\"\n");
    // The script must be executable, or it could not be started as the browser.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    qputenv("BROWSER", QFile::encodeName(program));
}

RecordingBrowser::~RecordingBrowser()
{
    qunsetenv("BROWSER");
}

QStringList RecordingBrowser::opened() const
{
    // Before the first opening there is no log; readFile then gives nothing and the list is empty.
    return QString::fromUtf8(readFile(m_folder + "/browser.log")).split('\n', Qt::SkipEmptyParts);
}

QString activeWindow()
{
    return xdotool({"getactivewindow"});
}

bool wantsAttention(const QWidget* window)
{
    const RunResult state = run("xprop", {"-id", QString::number(window->winId()), "_NET_WM_STATE"});
    return state.succeeded() && state.output.contains("_NET_WM_STATE_DEMANDS_ATTENTION");
}

OtherProgram::OtherProgram()
    : m_process(std::make_unique<QProcess>())
{
    static int made = 0;
    // The process id and the counter make the title unique, and the search below anchors it at
    // both ends, so that no other window is taken for this one.
    const QString title = QString("other-program-%1-%2").arg(QCoreApplication::applicationPid()).arg(++made);
    m_process->start(programPath("tarnix-typist"), {title});
    QString window;
    // The condition also stores the id it finds. On a timeout here or below, m_window stays empty,
    // which is what isReady reports.
    if (!waitUntil([&] { return !(window = xdotool({"search", "--name", "^" + title + "$"})).isEmpty(); }))
        return;
    xdotool({"windowactivate", window});
    if (!waitUntil([&] { return activeWindow() == window; }))
        return;
    // Set only once the window is active, so a ready program has had the keyboard.
    m_window = window;
    click();
}

OtherProgram::~OtherProgram()
{
    m_process->kill();
    m_process->waitForFinished();
}

bool OtherProgram::hasTheKeyboard() const
{
    // isReady comes first because both ids could be empty, with no active window and no window of
    // ours, and would then compare equal.
    return isReady() && activeWindow() == m_window;
}

void OtherProgram::click() const
{
    // With --window the position counts from that window's corner, not the screen's.
    xdotool({"mousemove", "--window", m_window, "20", "20", "click", "1"});
}

QString OtherProgram::text()
{
    const QStringList lines
        = QString::fromUtf8(m_process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The last line printed since the previous call replaces the text. With no new output, the
    // earlier text stands.
    if (!lines.isEmpty())
        m_text = lines.back();
    return m_text;
}
