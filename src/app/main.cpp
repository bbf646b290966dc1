#include "app/application_quit_coordinator.h"
#include "app/watchdog_client.h"
#include "binder/meta_types.h"
#include "core/app_settings.h"
#include "core/application_info.h"
#include "core/crash_reports.h"
#include "core/language_manager.h"
#include "core/local_socket.h"
#include "core/logging.h"
#include "core/paths.h"
#include "core/single_application.h"
#include "core/watchdog_protocol.h"
#include "device/session/tarnix_device_manage.h"
#include "platform/desktop/font_preparation.h"
#include "platform/desktop/hidden_windows.h"
#include "platform/desktop/window_system.h"
#include "platform/file_lock.h"
#include "platform/open_file_limit.h"
#include "platform/termination.h"
#include "platform/web_view/shared_context.h"
#include "ui/common/first_paint.h"
#include "ui/common/shared_icon_style.h"
#include "ui/common/styling.h"
#include "ui/main_window/form.h"
#include "ui/shell/config_page.h"
#include "ui/shell/frm_tray.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QtPlugin>

#include <cstdio>
#include <cstring>

// The program's own pictures, read without loading every image-format plug-in.
Q_IMPORT_PLUGIN(ResourcePngPlugin)

namespace {

constexpr char kInstanceKey[] = "Tarnix_applicotion_server";
constexpr char kShowYourself[] = "CONNECT";
constexpr std::chrono::milliseconds kInstanceTimeout{100};
constexpr int kNoDisplay = 1;
constexpr int kDataFolderInUse = 3;

void prepareForApplicationObject()
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    platform::shareOpenGlContextsFromFirstUse(); // for the agent's web view
}

void loadStyle()
{
    QApplication::setStyle(new SharedIconStyle);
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

/// Every way out passes through the tray's exit, which ends the waits and shuts the devices down.
void quitAfterDevices(ApplicationQuitCoordinator& coordinator, TarnixDeviceManage* devices)
{
    frmTray* tray = frmTray::instance();
    QObject::connect(&coordinator, &ApplicationQuitCoordinator::shutdownRequested, tray, &frmTray::closeApp);
    QObject::connect(tray, &frmTray::noticeHide, devices,
                     &TarnixDeviceManage::stopDeviceWindowsForHostPowerEvent);
    QObject::connect(devices, &TarnixDeviceManage::allDevicesShutdownFinished, &coordinator,
                     &ApplicationQuitCoordinator::onShutdownFinished);
}

/// What the user must know of the program's supervision, in its window once it is on the screen. That
/// restarts stopped stays until the user has read it: it may have happened while nobody looked.
void showSupervisionNews(form& window, const WatchdogClient& watchdog)
{
    const auto tellUnsupervised = [&window] {
        window.showTip(QCoreApplication::translate(
            "Supervision", "Tarnix 在此无法受到看护：如果它崩溃，将不会自动重新启动。"));
    };
    if (watchdog.hasGivenUp())
        tellUnsupervised();
    else
        QObject::connect(&watchdog, &WatchdogClient::unsupervised, &window, tellUnsupervised);
    if (!watchdog.restartsHadStopped())
        return;
    auto* notice = new QMessageBox(
        QMessageBox::Warning, kApplicationName,
        QCoreApplication::translate("Supervision",
                                    "Tarnix 多次崩溃后已停止自动重新启动。如果问题仍然存在，请提交反馈。"),
        QMessageBox::Ok, &window);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::NonModal);
    notice->show();
}

/// The lock on the data folder, which two instances never share, also where they cannot reach each other's
/// socket: from two runtime folders, or where a socket cannot be made.
/// Where the data folder cannot be locked at all, Tarnix runs all the same, as nothing else could tell.
bool holdsDataFolder(const platform::FileLock& lock)
{
    if (!lock.isHeldElsewhere()) {
        if (!lock.isHeld())
            qWarning().noquote() << "cannot lock the data folder" << dataRootDir() << "-"
                                 << std::strerror(lock.error())
                                 << "- nothing keeps another Tarnix from using it too";
        return true;
    }
    const QString text = QCoreApplication::translate(
        "Supervision", "Tarnix 已在运行并使用数据文件夹 %1（也许在另一个会话中）。请先退出那个 Tarnix。");
    std::fprintf(stderr, "Tarnix already runs over the data folder %s, perhaps in another session\n",
                 qPrintable(dataRootDir()));
    QMessageBox::warning(nullptr, kApplicationName, text.arg(QDir::toNativeSeparators(dataRootDir())));
    return false;
}

int runMainWindow(const SingleApplication& guard, ApplicationQuitCoordinator& quitCoordinator,
                  WatchdogClient& watchdog)
{
    form window;
    QObject::connect(&quitCoordinator, &ApplicationQuitCoordinator::shutdownRequested, &watchdog,
                     &WatchdogClient::reportQuitBegins);
    TarnixDeviceManage* devices = TarnixDeviceManage::instance();
    quitAfterDevices(quitCoordinator, devices);
    QObject::connect(&guard, &SingleApplication::sigMessageReceived, &window,
                     [&window](const QByteArray& message) {
                         if (message == kShowYourself)
                             window.bringToFront();
                     });
    window.show();
    window.raise();

    // After a crash or at login, a stick that is running gets its window back unasked.
    devices->scheduleFirstScan(!isUnattendedStart());
    // A crash while a stick is being opened comes back only once the watchdog knows the program.
    if (!watchdog.hasSettled()) {
        devices->holdScans();
        QObject::connect(&watchdog, &WatchdogClient::settled, devices, &TarnixDeviceManage::resumeScans);
    }
    // Neither needs to hold back the window's first picture.
    runAfterFirstPaint(window, [&window, &watchdog] {
        showSupervisionNews(window, watchdog);
        ConfigPage::applyStoredAutoRun();
        window.checkVersionUpdate();
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(kApplicationName); // the data folders are named after it
    WatchdogClient::reportCrashes();
    // Before the application object, which aborts where there is no display. The watchdog would take that
    // for a crash of the running instance, and kill it.
    if (sendLocalMessage(kInstanceKey, kShowYourself, kInstanceTimeout))
        return 0;
    // Most of the window's first text is the font configuration's set-up and the font database: they are
    // made on a thread of their own meanwhile, the configuration at once, the database once it can be. Not
    // before the message above, which fails at once where nobody listens, so that a second start need not
    // wait for the configuration to go.
    platform::FontPreparation fonts;

    // Each stick may keep hundreds of the shared folders' files open (its network takes descriptors only in a
    // process of its own).
    const size_t openFileLimit = platform::raiseOpenFileLimit();
    const platform::WindowSystemChoice windowSystem = platform::chooseWindowSystem();
    if (!windowSystem.usable) {
        std::fprintf(stderr, "%s\n", qPrintable(windowSystem.note));
        return kNoDisplay;
    }
    prepareForApplicationObject();
    QApplication application(argc, argv);
    fonts.continueWith(prepareUiFont);
    const auto fontsPrepared = qScopeGuard([&fonts] { fonts.finish(); }); // before the application ends
    QApplication::setApplicationVersion(applicationVersion());
    QApplication::setQuitOnLastWindowClosed(false);
    platform::keepHiddenWindowsHidden();

    SingleApplication guard(kInstanceKey, [](const QString& error) { qCritical().noquote() << error; });
    if (guard.isRunning()) { // one that started together with this one
        guard.sendMessage(kShowYourself);
        return 0;
    }

    ApplicationQuitCoordinator quitCoordinator;
    application.installEventFilter(&quitCoordinator);
    platform::onTerminationRequest(&quitCoordinator, QCoreApplication::quit);

    if (!ensureDataDirs())
        qWarning() << "failed to initialize one or more data directories under" << dataRootDir();
    const platform::FileLock dataFolder(QDir(dataRootDir()).filePath("Tarnix.lock"), kInstanceTimeout);
    if (!holdsDataFolder(dataFolder))
        return kDataFolderInUse;
    keepCrashReportsBounded(crashDumpDir());
    loadStyle();
    QApplication::setWindowIcon(applicationIcon());
    initRisterMetaType();
    startLoggingAsConfigured();
    const auto finishLog = qScopeGuard(stopLogging);
    qInfo().noquote() << "Tarnix" << applicationVersion()
                      << (isUnattendedStart() ? "starts unattended" : "starts");
    qInfo() << "Open file limit:" << openFileLimit;
    if (!windowSystem.note.isEmpty())
        qWarning().noquote() << windowSystem.note;

    // Before the window, whose making may crash too: the watchdog follows this process from its start.
    WatchdogClient watchdog;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &watchdog,
                     &WatchdogClient::reportNormalExit);
    watchdog.start(guard.isListening());

    LanguageManager::instance()->loadSavedLanguage();
    return runMainWindow(guard, quitCoordinator, watchdog);
}
