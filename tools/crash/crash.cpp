// A Qt plug-in with which a test makes a worker thread of a program overflow its stack, to see how the
// crash is reported. Qt loads it into the unchanged program when QT_QPA_GENERIC_PLUGINS names "overflow".
// Each connection to $XDG_RUNTIME_DIR/overflow-<pid> names the thread: "pool" for one of the global thread
// pool, "thread" for a std::thread.

#include "../test_plugin_server.h"

#include <QGenericPlugin>
#include <QThreadPool>

#include <thread>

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

void overflowOn(const QByteArray& thread)
{
    if (thread == "pool")
        QThreadPool::globalInstance()->start([] { recurse(0); });
    else if (thread == "thread")
        std::thread([] { recurse(0); }).detach();
}

} // namespace

class StackOverflowPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "overflow.json")

public:
    QObject* create(const QString&, const QString&) override
    {
        return serveTests("overflow", [](QLocalSocket* client) {
            QObject::connect(client, &QLocalSocket::readyRead, client,
                             [client] { overflowOn(client->readAll()); });
        });
    }
};

#include "stack_overflow.moc"
