// A Qt plug-in with which a test makes a program crash, to see how the crash is reported. Qt loads it into
// the unchanged program when QT_QPA_GENERIC_PLUGINS names "crash". Each connection to
// $XDG_RUNTIME_DIR/crash-<pid> names a crash of kCrashes. Where TARNIX_CRASH_AFTER_MS is set, each run
// of the program aborts that long after it started, as a program that crashes on every start does. Where
// TARNIX_CRASH_AT_START names a file that does not exist yet, the run that makes it aborts as soon as its
// event loop runs, before its window has been drawn.

#include "../test_plugin_server.h"

#include <QGenericPlugin>
#include <QLibrary>
#include <QThreadPool>
#include <QTimer>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

volatile int depthReached = 0;

[[gnu::noinline]] int recurse(int depth)
{
    volatile char frame[1024] = {};
    frame[0] = char(depth);
    depthReached = depth;
    // Using the frame after the call keeps it from being a tail call.
    return depthReached >= 0 ? recurse(depth + 1) + frame[0] : 0;
}

void jumpToUnmappedAddress()
{
    // The lowest pages are never mapped.
    void (*volatile nowhere)() = reinterpret_cast<void (*)()>(quintptr(0x10));
    nowhere();
}

char notCode[16] = {}; // writable, and so not executable

void jumpToData()
{
    void (*volatile data)() = reinterpret_cast<void (*)()>(&notCode);
    data();
}

// Unchecked, so that the sanitized program crashes as the plain one does rather than report it and exit.
[[gnu::no_sanitize("undefined")]] void writeThroughNull()
{
    int* volatile nothing = nullptr;
    *nothing = 1;
}

/// Aborts while the program quits, once whatever handles the request to quit has begun with it, and before
/// it has ended.
class CrashOnceQuitting : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            QTimer::singleShot(0, this, [] { std::abort(); });
        return false;
    }
};

const std::pair<QByteArray, std::function<void()>> kCrashes[] = {
    {"overflow-pool", [] { QThreadPool::globalInstance()->start([] { recurse(0); }); }},
    {"overflow-thread", [] { std::thread([] { recurse(0); }).detach(); }},
    {"jump", jumpToUnmappedAddress},
    {"jump-to-data", jumpToData},
    {"abort", std::abort},
    {"null-thread", [] { std::thread(writeThroughNull).detach(); }},
    {"abort-at-quit", [] { qApp->installEventFilter(new CrashOnceQuitting(qApp)); }},
    {"null-while-loading",
     [] {
         std::thread([] {
             QLibrary(qEnvironmentVariable("QT_PLUGIN_PATH") + "/libtarnix_crash_stall.so").load();
         }).detach();
     }},
};

/// Whether no run before this one has made the file.
bool isFirstRun(const QByteArray& marker)
{
    const int made = ::open(marker.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0)
        return false;
    ::close(made);
    return true;
}

void crash(const QByteArray& name)
{
    for (const auto& [crashName, crashNow] : kCrashes) {
        if (crashName == name)
            crashNow();
    }
}

} // namespace

class CrashPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "crash.json")

public:
    QObject* create(const QString&, const QString&) override
    {
        bool crashesOnItsOwn = false;
        const int after = qEnvironmentVariableIntValue("TARNIX_CRASH_AFTER_MS", &crashesOnItsOwn);
        if (crashesOnItsOwn)
            QTimer::singleShot(after, qApp, [] { std::abort(); });
        if (const QByteArray once = qgetenv("TARNIX_CRASH_AT_START"); !once.isEmpty() && isFirstRun(once))
            QTimer::singleShot(0, qApp, [] { std::abort(); });
        return serveTests("crash", [](QLocalSocket* client) {
            QObject::connect(client, &QLocalSocket::readyRead, client, [client] {
                crash(client->readAll());
                client->write("armed");
            });
        });
    }
};

#include "crash.moc"
