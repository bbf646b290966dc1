/*
 * Starts the program with a probe plugin inside, reads its widgets as JSON from a local socket and
 * operates it with xdotool as a user would. `desktop` takes a fresh snapshot per call, and the
 * lookups build on it. A `SeenWidget` therefore shows one past moment, which is why actions look
 * again inside `await` until the state they need is there. `await` gives up with the screen's
 * outline and the end of the log in its message.
 */
#include "support/program/running_tarnix.h"

#include "core/application_info.h"
#include "core/paths.h"
#include "platform/process.h"
#include "support/desktop.h"
#include "support/stick/simulated_stick.h"
#include "support/support.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>

#include <csignal>

namespace {

constexpr auto kLookInterval = 40ms; // each look costs the program some work
constexpr auto kBusyProgramLimit = 20s;
constexpr qsizetype kLogTailLength = 5000;

void movePointer(QPoint target)
{
    // In two steps, as a pointer that already rests there causes no event.
    xdotool({"mousemove", QString::number(target.x() + 1), QString::number(target.y()), "mousemove",
             QString::number(target.x()), QString::number(target.y())});
}

QPoint pointIn(const QRect& area, QPointF place)
{
    // The place is a fraction of the area: (0.5, 0.5) in a 50x20 area at (100, 200) gives (125,
    // 210).
    return area.topLeft() + QPointF(area.width() * place.x(), area.height() * place.y()).toPoint();
}

void bringForward(const SeenWidget& widget)
{
    if (!widget.isInActiveWindow() && !widget.isInPopup())
        xdotool({"windowactivate", widget.windowId()});
}

} // namespace

RunningTarnix::RunningTarnix(const QStringList& arguments, const QString& program)
{
    SimulatedStick::installProductSettings();
    QProcessEnvironment environment = SimulatedStick::hostEnvironment();
    // The plugins are those beside the built program, also when `program` names another one to
    // start.
    environment.insert("QT_PLUGIN_PATH", QFileInfo(programPath(kApplicationName)).path() + "/plugins");
    environment.insert("QT_QPA_GENERIC_PLUGINS", "probe");
    m_process.setProgram(program.isEmpty() ? programPath(kApplicationName) : program);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    start(arguments);
}

RunningTarnix::~RunningTarnix()
{
    // Reports a failure instead of throwing, as a destructor must not throw. A program that has
    // already gone is not checked.
    if (pid() != 0 && !quit())
        ADD_FAILURE() << "Tarnix did not quit cleanly:\n" << qPrintable(log().right(kLogTailLength));
}

void RunningTarnix::start(const QStringList& arguments)
{
    m_process.setArguments(arguments);
    m_process.start();
    // Until the probe can be reached, looks find no widgets, so this waits through the start as
    // well.
    waitFor("form");
}

// Asks with SIGTERM. False if nothing runs, if the signal cannot be sent or if the program does
// not end in time; for the process started here, also if it ends with a crash or a code other than
// 0.
bool RunningTarnix::quit()
{
    const qint64 running = pid();
    if (running == 0 || ::kill(static_cast<pid_t>(running), SIGTERM) != 0)
        return false;
    // The exit code of a process that the watchdog started is out of reach.
    return running == m_process.processId() ? waitForCleanExit() : waitUntil([this] { return pid() == 0; });
}

bool RunningTarnix::waitForCleanExit()
{
    return waitUntil([this] { return m_process.state() == QProcess::NotRunning; })
           && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

// Once the process started here has ended, this turns to the first one found by the program's
// name, so that a restarted program is followed. 0 if there is none.
qint64 RunningTarnix::pid() const
{
    return m_process.state() == QProcess::NotRunning ? platform::findProcesses(kApplicationName).value(0)
                                                     : m_process.processId();
}

QString RunningTarnix::log() const
{
    return QString::fromUtf8(readFile(logDir() + "/log.log"));
}

SeenWidget RunningTarnix::desktop() const
{
    QLocalSocket probe;
    probe.connectToServer(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/probe-" + QString::number(pid()));
    // The end of the connection marks the end of the answer. A connection that fails is over at
    // once, and only a program that accepts but does not finish runs into the limit.
    if (!waitUntil([&] { return probe.state() == QLocalSocket::UnconnectedState; }, kBusyProgramLimit))
        throw std::runtime_error("Tarnix is frozen:\n" + log().right(kLogTailLength).toStdString());
    // After a failed connection the socket is not open, and the result is a desktop without
    // children, not an error.
    const QByteArray answer = probe.isOpen() ? probe.readAll() : QByteArray();
    return SeenWidget(QJsonObject{{"children", QJsonDocument::fromJson(answer).array()}});
}

QList<SeenWidget> RunningTarnix::findAll(const QString& selector) const
{
    return desktop().findAll(selector);
}

QStringList RunningTarnix::texts(const QString& selector) const
{
    QStringList found;
    for (const SeenWidget& widget : findAll(selector))
        found.append(widget.text());
    return found;
}

void RunningTarnix::await(const QString& what, const std::function<bool()>& condition) const
{
    const QDeadlineTimer deadline(kPatience);
    // The condition is tested before the deadline, so it gets at least one try. What it throws
    // itself, such as for a frozen program, passes straight through.
    while (!condition()) {
        if (deadline.hasExpired()) {
            throw std::runtime_error(
                QStringLiteral("Gave up waiting for %1. On the screen:\n%2In the log:\n%3")
                    .arg(what, desktop().outline(), log().right(kLogTailLength))
                    .toStdString());
        }
        // Serves as a pause only: the condition never holds, so the result means nothing.
        std::ignore = waitUntil([] { return false; }, kLookInterval);
    }
}

SeenWidget RunningTarnix::waitFor(const QString& selector, qsizetype index) const
{
    QList<SeenWidget> found;
    // Keeps the list of the look that met the condition, so the index is valid without another
    // look. Index 2 needs three matches.
    await(selector, [&] { return (found = findAll(selector)).size() > index; });
    return found[index];
}

void RunningTarnix::waitUntilGone(const QString& selector) const
{
    await("the end of " + selector, [&] { return !shows(selector); });
}

void RunningTarnix::waitForLog(const QString& fragment, qsizetype count) const
{
    // Counts in the whole log, so lines from before this call count too. To wait for a repeated
    // line, pass the total expected.
    await("the log line " + fragment, [&] { return log().count(fragment) >= count; });
}

QImage RunningTarnix::picture(const QString& selector) const
{
    // The second way below cuts the widget out of the whole screen, where a window in front would
    // cover it.
    activate(selector);
    const SeenWidget widget = waitFor(selector);
    return isRootless() ? grabWindowArea(widget.windowId(), widget.area()) : grabScreen().copy(widget.area());
}

void RunningTarnix::activate(const QString& selector) const
{
    // Activation takes effect later, so the request is repeated until a look shows it. The
    // snapshot is older than the request in the same round.
    await("the activation of " + selector, [&] {
        const SeenWidget widget = waitFor(selector);
        bringForward(widget);
        return widget.isInActiveWindow() || widget.isInPopup();
    });
}

// Returns only when a look finds the widget enabled, under the pointer and where the previous
// round aimed. The first round has no aim yet, so it moves the pointer. If a widget slides from y
// 10 to y 60 between two looks, the second look aims anew and a third has to confirm it.
SeenWidget RunningTarnix::pointAt(const QString& selector, QPointF place, qsizetype index) const
{
    SeenWidget widget;
    QRect aimedAt;
    await("the pointer to reach " + selector, [&] {
        widget = waitFor(selector, index);
        if (widget.isEnabled() && widget.isUnderPointer() && widget.area() == aimedAt)
            return true;
        aimedAt = widget.area();
        bringForward(widget);
        movePointer(pointIn(aimedAt, place));
        return false;
    });
    return widget;
}

void RunningTarnix::click(const QString& selector, qsizetype index) const
{
    pointAt(selector, {0.5, 0.5}, index);
    xdotool({"click", "1"});
}

void RunningTarnix::clickAt(const QString& selector, QPointF place) const
{
    pointAt(selector, place);
    xdotool({"click", "1"});
}

void RunningTarnix::replaceText(const QString& selector, const QString& text) const
{
    click(selector);
    // Keys go to whatever has the focus, so typing waits until the click has taken effect.
    await("the focus on " + selector, [&] { return waitFor(selector).hasFocus(); });
    xdotool({"key", "ctrl+a"});
    // The text replaces the selection. The "--" keeps text that begins with a dash from being read
    // as an option.
    xdotool({"type", "--delay", "4", "--", text});
}

void RunningTarnix::pressKeys(const QString& selector, const QStringList& keys) const
{
    // Brings the window forward but does not set the focus within it, so the keys reach the widget
    // that has it there.
    activate(selector);
    xdotool(QStringList{"key"} + keys);
}

void RunningTarnix::clickTrayIcon(Qt::MouseButton button) const
{
    // Waits until the icon rests under the pointer. The click then takes the position from a new
    // look and goes through the free function, as the member of that name takes a selector and no
    // button.
    pointAt("QSystemTrayIconSys");
    ::clickAt(waitFor("QSystemTrayIconSys").area().center(), button);
}
