/*
 * Runs the watchdog as a single instance on an event loop. The logger is made before the instance
 * guard, whose error callback writes to it. A second instance sends the first a message and exits
 * with 0; the first one has to listen before it watches its starter, and then leaves the work to
 * the event loop.
 */
#include "core/application_info.h"
#include "core/paths.h"
#include "core/single_application.h"
#include "watchdog/service_logging.h"
#include "watchdog/watch_tarnix.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

constexpr char kInstanceKey[] = "Tarnix_Service_Key";
constexpr char kActivate[] = "activate";
constexpr int kCannotListen = 2;

/// The process that started the watchdog and asked to be watched; 0 where none did.
qint64 starterProcess()
{
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype watch = arguments.indexOf(watchdog::kWatchArgument);
    // A missing value after the argument reads as an empty string, and toLongLong() turns that,
    // like any text that is no number, into 0, the same as no starter.
    return watch < 0 ? 0 : arguments.value(watch + 1).toLongLong();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(kApplicationName);
    const QCoreApplication application(argc, argv);
    if (!ensureDataDirs())
        qWarning() << "failed to initialize one or more data directories under" << dataRootDir();

    initServiceLogging();
    const ServiceLogger logger = getServiceLogger("Tarnix_Service");

    SingleApplication guard(kInstanceKey,
                            [logger](const QString& error) { logger->error(error.toStdString()); });
    if (guard.isRunning()) {
        logger->warn("the program has already run!");
        guard.sendMessage(kActivate);
        return 0;
    }

    WatchTarnix supervisor(logger, SupervisionTimes::fromEnvironment());
    // Nothing could tell a watchdog that cannot listen that its program quits: it would restart it.
    if (!supervisor.startListening())
        return kCannotListen;
    // A negative number parses as well, so the test is for more than 0.
    if (const qint64 starter = starterProcess(); starter > 0)
        supervisor.watchStarter(starter);
    QObject::connect(&guard, &SingleApplication::sigMessageReceived, &supervisor,
                     [logger](const QByteArray& message) {
                         if (message == kActivate)
                             logger->warn("an instance has already been awakened!");
                     });
    return QCoreApplication::exec();
}
