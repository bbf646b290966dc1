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

    WatchTarnix supervisor(logger);
    supervisor.startListening();
    QObject::connect(&guard, &SingleApplication::sigMessageReceived, &supervisor,
                     [logger](const QByteArray& message) {
                         if (message == kActivate)
                             logger->warn("an instance has already been awakened!");
                     });
    return QCoreApplication::exec();
}
