#include "support/soak/stick_user.h"

#include "control/control_client.h"
#include "core/app_settings.h"
#include "core/config_manager.h"
#include "core/paths.h"
#include "platform/files.h"
#include "support/files.h"
#include "support/program/main_road.h"
#include "support/security/stick_security.h"
#include "support/soak/ledger.h"
#include "support/wait.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>

namespace {

// A slow line keeps a file on its way for long enough that faults hit it.
constexpr double kLineRate = 2e6;
constexpr int kMaxFileBytes = 1'500'000;
constexpr int kBlobNames = 3; // few, so that most backups replace a committed blob
constexpr char kSoundKey[] = "mute/state";
constexpr char kChooser[] = "QFileDialog";

QStringList unfinishedRecordings()
{
    return QDir(platform::privateTemporaryFolder("TarnixRecording")).entryList(QDir::Files);
}

} // namespace

StickUser::StickUser(const QString& name, const QString& passwordType, const QString& password,
                     const RunningTarnix& tarnix, Ledger& ledger, QRandomGenerator& random)
    : m_name(name)
    , m_password(ledger.keepOutOfLogs(password))
    , m_tarnix(tarnix)
    , m_ledger(ledger)
    , m_random(random)
    , m_sharedFolder(makeTempFolder())
    , m_transferFolder(makeTempFolder())
    , m_stick({{"mode", "unplugged"},
               {"passwordType", passwordType},
               {"password", password},
               {"lineRate", kLineRate},
               {"screenTickMs", 500},
               {"tone", 440},
               {"microphone", true}})
{
    m_ledger.keepOutOfLogs(productKeyOf(m_stick));
    ConfigManager config(m_stick.serial());
    config.setShareFolderPath(m_sharedFolder);
    config.setShareFolderState(true);
    config.setTransferPath(m_transferFolder);
    config.setClipboardState(true);
    config.setRecordInitState(true);
    config.setRecordState(true);
}

void StickUser::bind()
{
    m_stick.plug();
    enterProductKey(m_tarnix, m_stick);
    finishAdding(m_tarnix, m_name);
    findWindow();
    m_tarnix.waitFor(m_window + " #passwordStack");

    for (const char* key : {"device/name", "share/path", "transfer/path", "clipboard/state"})
        m_ledger.expectSetting(settingKey(key), AppSettings::value(settingKey(key)));
    m_ledger.expectSetting("bindDevices", AppSettings::value("bindDevices"));
}

void StickUser::plug()
{
    m_stick.plug();
}

void StickUser::enter()
{
    // A card moves when its stick arrives, so both have to be there first.
    m_tarnix.waitFor("DeviceCard #enterButton", 1);
    m_tarnix.click("DeviceCard #enterButton", m_tarnix.texts("#devNameLabel").indexOf(m_name));
    findWindow();
    m_tarnix.waitFor(m_window + " #passwordStack");
}

void StickUser::unlock()
{
    m_tarnix.pressKeys(m_window + " #passwordStack", m_password.split("", Qt::SkipEmptyParts) << "Return");
}

void StickUser::watch()
{
    m_tarnix.await("the services of " + m_name,
                   [&] { return m_stick.control("binder-objects").contains("notificationService"); });
    findWindow(); // a new one after a sleep or a restart
    waitForPicture(m_tarnix, m_window + " #videoRenderPlayerWidget");
    m_watching = true;
}

void StickUser::touch()
{
    const auto lastTouch = [&] { return (QList{QJsonObject()} + m_stick.events("touch")).last(); };
    const QJsonObject before = lastTouch();
    m_tarnix.clickAt(m_window + " #videoRenderPlayerWidget",
                     {0.2 + m_random.bounded(0.6), 0.2 + m_random.bounded(0.6)});
    m_tarnix.await("the touch on " + m_name, [&] { return lastTouch() != before; });
}

void StickUser::toggleSound()
{
    const QString key = settingKey(kSoundKey);
    const bool wanted = !AppSettings::value(key, true).toBool();
    m_tarnix.click(m_window + " #audioButton");
    m_tarnix.await("the sound setting of " + m_name, [&] { return AppSettings::value(key) == wanted; });
    m_ledger.expectSetting(key, wanted);
}

void StickUser::copyAndPaste()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = m_ledger.keepOutOfLogs("CopiedInPrivate") + QString::number(m_random.generate());
    switchWindowsUntil(
        "the host's clipboard to reach " + m_name, [&] { clipboard->setText(text); },
        [&] { return m_stick.control("clipboard")["text"] == text; });
    switchWindowsUntil(
        "the clipboard of " + m_name,
        [&] {
            m_stick.control("clipboard", {{"text", text + " back"}});
        },
        [&] { return clipboard->text() == text + " back"; });
}

void StickUser::notify()
{
    m_tarnix.activate("form");
    m_stick.control("notify", {{"id", QString::number(m_random.generate())},
                               {"source", "Chat"},
                               {"title", m_ledger.keepOutOfLogs("A private title")},
                               {"text", m_ledger.keepOutOfLogs("A private message")}});
}

void StickUser::record()
{
    const QStringList before = unfinishedRecordings();
    m_tarnix.click(m_window + " #screenRecordButton");
    m_tarnix.await("the recording of " + m_name,
                   [&] { return unfinishedRecordings().size() > before.size(); });
    m_ledger.expectRecording();
}

void StickUser::backUp()
{
    const QString blob = "blob" + QString::number(m_random.bounded(kBlobNames));
    const QString source = m_stick.stateFolder() + "/blob";
    const QByteArray content = writeSource(source);
    m_jobs.push_back({begin("backup-write", {{"repo", m_name}, {"name", blob}, {"from", source}}),
                      QStringList{defaultBackupDir(), m_name, blob.left(2), blob}.join('/'), content, true});
}

void StickUser::readSharedFile()
{
    const QByteArray content = writeSource(m_sharedFolder + "/shared");
    m_ledger.expectFile(m_sharedFolder + "/shared", content);
    const QString target = m_stick.stateFolder() + "/shared" + QString::number(m_filesMade);
    m_jobs.push_back({begin("share-read", {{"id", "/shared"}, {"to", target}}), target, content});
}

void StickUser::transfer()
{
    const QString file = "/file" + QString::number(m_filesMade);
    const QByteArray content = writeSource(m_stick.stateFolder() + file);
    m_jobs.push_back({begin("transfer-export", {{"from", m_stick.stateFolder() + file}}),
                      m_transferFolder + file, content});
    m_tarnix.waitFor(kChooser);
}

void StickUser::chooseFolder()
{
    m_tarnix.pressKeys(kChooser, {"Return"});
    m_tarnix.waitUntilGone(kChooser);
}

void StickUser::pull()
{
    m_stick.pull();
    m_stick.control("set", {{"silent", false}, {"frozen", false}});
    m_watching = false;
}

void StickUser::fallSilent()
{
    m_stick.set(m_random.bounded(2) ? "silent" : "frozen", true);
    m_watching = false;
}

QStringList StickUser::finishJobs()
{
    QStringList errors;
    for (Job& job : std::exchange(m_jobs, {})) {
        while (!waitUntil([&] { return job.result.wait_for(0s) == std::future_status::ready; })) {}
        const QJsonObject result = job.result.get();
        if (!result.contains("error")) {
            m_ledger.expectFile(job.target, job.content);
            continue;
        }
        errors.append(job.target + ": " + result["error"].toString());
        if (job.isAtomic)
            m_ledger.allowFile(job.target, job.content);
    }
    return errors;
}

void StickUser::findWindow()
{
    m_window = '@' + m_tarnix.waitFor("os_form #nameLabel=" + m_name).windowId();
}

QByteArray StickUser::writeSource(const QString& path)
{
    const qsizetype size = m_random.bounded(kMaxFileBytes);
    const QByteArray content = noise(size, m_random.generate());
    writeFile(path, content);
    ++m_filesMade;
    return content;
}

std::future<QJsonObject> StickUser::begin(const QString& command, const QJsonObject& arguments) const
{
    return std::async(std::launch::async, sendControl, m_stick.stateFolder(), command, arguments, kPatience);
}

/// The clipboard crosses when the window gains or loses the focus. The other stick's may get in between,
/// so this tries again.
void StickUser::switchWindowsUntil(const QString& what, const std::function<void()>& prepare,
                                   const std::function<bool()>& condition) const
{
    const QString own = m_window + " #nameLabel";
    m_tarnix.await(what, [&] {
        m_tarnix.activate("form");
        prepare();
        m_tarnix.activate(own);
        m_tarnix.activate("form");
        return waitUntil(condition, 1s);
    });
}
