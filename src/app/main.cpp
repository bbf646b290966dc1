#include "app/application_quit_coordinator.h"
#include "app/watchdog_client.h"
#include "binder/meta_types.h"
#include "core/app_settings.h"
#include "core/application_info.h"
#include "core/language_manager.h"
#include "core/logging.h"
#include "core/paths.h"
#include "core/single_application.h"
#include "core/watchdog_protocol.h"
#include "platform/desktop/window_system.h"
#include "platform/termination.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QWidget>

namespace {

constexpr char kInstanceKey[] = "Tarnix_applicotion_server";
constexpr char kShowYourself[] = "CONNECT";

void prepareForApplicationObject()
{
    platform::chooseWindowSystem();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // for the agent's web view
}

void loadStyleSheet()
{
    QFile sheet(":/styles/white.css");
    if (sheet.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

void startLoggingAsConfigured()
{
    // The file sink comes first, as reading the settings may find them damaged and have to say so.
    startLogging(FileLogSink);
    if (!AppSettings::value(settingsKey::kLogState, true).toBool())
        setLogSinkFlags(ConsoleLogSink);
}

/// Started by the watchdog or at login, rather than by the user.
bool isUnattendedStart()
{
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    return !arguments.filter(watchdog::kRestartArgument).isEmpty() || !arguments.filter("auto_run").isEmpty();
}

int runMainWindow(const SingleApplication& guard, ApplicationQuitCoordinator& quitCoordinator)
{
    QWidget window;
    QObject::connect(&guard, &SingleApplication::sigMessageReceived, &window,
                     [&window](const QByteArray& message) {
                         if (message != kShowYourself)
                             return;
                         window.showNormal();
                         window.raise();
                         window.activateWindow();
                     });
    QObject::connect(&quitCoordinator, &ApplicationQuitCoordinator::shutdownRequested, &quitCoordinator,
                     &ApplicationQuitCoordinator::onShutdownFinished);
    window.show();
    window.raise();
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(kApplicationName); // the data folders are named after it
    WatchdogClient::reportCrashes();
    prepareForApplicationObject();
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(applicationVersion());
    QApplication::setQuitOnLastWindowClosed(false);

    SingleApplication guard(kInstanceKey, [](const QString& error) { qCritical().noquote() << error; });
    if (guard.isRunning()) {
        guard.sendMessage(kShowYourself);
        return 0;
    }

    ApplicationQuitCoordinator quitCoordinator;
    application.installEventFilter(&quitCoordinator);
    platform::onTerminationRequest(&quitCoordinator, QCoreApplication::quit);

    if (!ensureDataDirs())
        qWarning() << "failed to initialize one or more data directories under" << dataRootDir();
    loadStyleSheet();
    initRisterMetaType();
    startLoggingAsConfigured();
    const auto finishLog = qScopeGuard(stopLogging);
    qInfo().noquote() << "Tarnix" << applicationVersion()
                      << (isUnattendedStart() ? "starts unattended" : "starts");

    WatchdogClient watchdog;
    watchdog.start();
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &watchdog,
                     &WatchdogClient::reportNormalExit);

    LanguageManager::instance()->loadSavedLanguage();
    return runMainWindow(guard, quitCoordinator);
}
