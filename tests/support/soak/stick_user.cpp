/*
 * Acts as the user of one simulated stick: works its window in the program, sends commands from
 * the stick's side, and mostly waits until the effect shows. Commands that move files run on
 * threads of their own and are kept as jobs, so that faults can hit them on their way. When the
 * jobs are finished, the ledger learns what each one committed or may have left behind. Actions in
 * the window rely on m_window, which has to be looked up again when the program has opened a new
 * one.
 */
#include "support/soak/stick_user.h"

#include "control/control_client.h"
#include "core/app_settings.h"
#include "core/config_manager.h"
#include "core/paths.h"
#include "platform/files.h"
#include "support/desktop.h"
#include "support/files.h"
#include "support/program/main_road.h"
#include "support/run.h"
#include "support/security/stick_security.h"
#include "support/soak/ledger.h"
#include "support/wait.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QScopeGuard>

namespace {

// A slow line keeps a file on its way for long enough that faults hit it.
constexpr double kLineRate = 2e6;
constexpr int kMaxFileBytes = 1'500'000;
constexpr int kBlobNames = 3; // few, so that most backups replace a committed blob
constexpr char kSoundKey[] = "mute/state";
constexpr char kChooser[] = "QFileDialog";
constexpr char kApiKey[] = "soak";
// Each transfer folder is a disk of its own, small enough to fill at once, large enough for the rounds.
constexpr char kTransferDiskSize[] = "size=128m";
constexpr int kCameraStart = 2;
// Far less than the 1,000,000 bytes of the file sent there, so the transfer starts and then runs
// out of room.
constexpr qint64 kRoomOnFullDisk = 64 * 1024;
constexpr int kFileForFullDisk = 1'000'000;
constexpr auto kCleanUpLimit = 2s;
constexpr char kFolderWarning[] = "QMessageBox";

// The dots of the pattern grid, as the widget lays them out in a square of its smaller side.
QPointF dotPlace(QSize area, int dot)
{
    // Returns fractions of the area, with dots numbered from 0, row by row. An area of 208 by 208
    // has a side of 200 and a radius of 15, which puts the columns at 30, 99 and 168 within the
    // square. Dot 0 is then at 34 / 208, about 0.16, both ways.
    const int side = std::min(area.width(), area.height()) - 8;
    const int radius = qRound(side / (2 * 4.6 + 2 * 2));
    const auto offset = [&](int index) { return qRound((4.6 * index + 2) * radius); };
    return {double((area.width() - side) / 2 + offset(dot % 3)) / area.width(),
            double((area.height() - side) / 2 + offset(dot / 3)) / area.height()};
}

/// Writes into the file until its disk is full.
void fillDisk(const QString& path)
{
    // Opening for writing empties the file first, so a second call starts over and also takes up
    // room that was freed since. Unbuffered, so that a full disk shows in the very write that
    // meets it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw std::runtime_error("cannot write " + path.toStdString());
    // Large pieces fill most of the disk quickly, and small ones the rest. A short or failed write
    // ends each loop.
    for (const qsizetype chunk : {qsizetype(1) << 20, qsizetype(4096)}) {
        const QByteArray zeros(chunk, '\0');
        while (file.write(zeros) == chunk) {}
    }
}

QStringList entriesOf(const QString& folder)
{
    // Hidden files count too, so that a partial file with a leading dot is not overlooked.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QStringList unfinishedRecordings()
{
    // One folder serves both sticks, so the list may hold recordings of the other one.
    return QDir(platform::privateTemporaryFolder("TarnixRecording")).entryList(QDir::Files);
}

} // namespace

StickUser::StickUser(const QString& name, const QString& passwordType, const QString& password, bool hasAgent,
                     const RunningTarnix& tarnix, Ledger& ledger, QRandomGenerator& random)
    : m_name(name)
    , m_password(ledger.keepOutOfLogs(password))
    , m_isPattern(passwordType == "pattern")
    , m_hasAgent(hasAgent)
    , m_tarnix(tarnix)
    , m_ledger(ledger)
    , m_random(random)
    , m_sharedFolder(makeTempFolder())
    , m_transferFolder(makeTempFolder())
    , m_settings({{"mode", "unplugged"},
                  {"passwordType", passwordType},
                  {"password", password},
                  {"lineRate", kLineRate},
                  {"screenTickMs", 500},
                  {"tone", 440},
                  {"microphone", true},
                  {"agent", hasAgent}})
    , m_stick(std::make_unique<SimulatedStick>(m_settings))
{
    // Without a disk of its own for this folder, fillDisk() would fill the one that holds the
    // temporary files.
    if (const RunResult mount
        = run("mount", {"-t", "tmpfs", "-o", kTransferDiskSize, "tmpfs", m_transferFolder});
        !mount.succeeded())
        throw std::runtime_error("cannot mount a disk for the transfers: " + mount.output.toStdString());
    m_ledger.keepOutOfLogs(productKeyOf(*m_stick));
    ConfigManager config(m_stick->serial());
    config.setShareFolderPath(m_sharedFolder);
    config.setShareFolderState(true);
    config.setTransferPath(m_transferFolder);
    config.setClipboardState(true);
    config.setRecordInitState(true);
    config.setRecordState(true);
}

void StickUser::bind()
{
    m_stick->plug();
    enterProductKey(m_tarnix, *m_stick);
    finishAdding(m_tarnix, m_name);
    findWindow();
    m_tarnix.waitFor(m_window + " #passwordStack");

    // What the settings hold after the binding is taken as committed, and later audits compare
    // with it.
    for (const char* key : {"device/name", "share/path", "transfer/path", "clipboard/state"})
        m_ledger.expectSetting(settingKey(key), AppSettings::value(settingKey(key)));
    m_ledger.expectSetting("bindDevices", AppSettings::value("bindDevices"));
}

void StickUser::plug()
{
    m_stick->plug();
}

void StickUser::enter()
{
    // A card moves when its stick arrives, so both have to be there first.
    m_tarnix.waitFor("DeviceCard #enterButton", 1);
    // The name label and the button of a card have the same index, so the place of the name
    // selects the button.
    m_tarnix.click("DeviceCard #enterButton", m_tarnix.texts("#devNameLabel").indexOf(m_name));
    findWindow();
    m_tarnix.waitFor(m_window + " #passwordStack");
}

void StickUser::enterAlone()
{
    m_tarnix.click("DeviceCard #enterButton");
    findWindow();
    m_tarnix.waitFor(m_window + " #passwordStack");
}

void StickUser::unlock()
{
    if (m_isPattern)
        return drawPattern();
    // One key for each character: "quiethorse7" makes eleven, and then Return.
    m_tarnix.pressKeys(m_window + " #passwordStack", m_password.split("", Qt::SkipEmptyParts) << "Return");
}

void StickUser::watch()
{
    m_tarnix.await("the services of " + m_name,
                   [&] { return m_stick->control("binder-objects").contains("notificationService"); });
    findWindow(); // a new one after a sleep or a restart
    waitForPicture(m_tarnix, m_window + " #videoRenderPlayerWidget");
    // Set only once the picture is there. From now on, faults that leave the stick alone have to
    // keep the picture or bring it back.
    m_watching = true;
}

void StickUser::touch()
{
    // The empty object in front gives last() something to return before the first touch.
    const auto lastTouch = [&] { return (QList{QJsonObject()} + m_stick->events("touch")).last(); };
    const QJsonObject before = lastTouch();
    // Both coordinates lie from 0.2 to below 0.8, well inside the picture.
    m_tarnix.clickAt(m_window + " #videoRenderPlayerWidget",
                     {0.2 + m_random.bounded(0.6), 0.2 + m_random.bounded(0.6)});
    m_tarnix.await("the touch on " + m_name, [&] { return lastTouch() != before; });
}

StickUser::SettingChange StickUser::startTogglingSound()
{
    const QString key = settingKey(kSoundKey);
    // Read before the click, which changes it. A setting that was never stored counts as true, so
    // the first toggle is expected to store false.
    const QVariant before = AppSettings::value(key);
    m_tarnix.click(m_window + " #audioButton");
    return {key, before, !(before.isValid() ? before.toBool() : true)};
}

void StickUser::toggleSound()
{
    const auto [key, before, wanted] = startTogglingSound();
    m_tarnix.await("the sound setting of " + m_name, [&] { return AppSettings::value(key) == wanted; });
    // Expected only after it was seen in the settings, as a click that a fault overtakes has
    // committed nothing.
    m_ledger.expectSetting(key, wanted);
}

void StickUser::copyAndPaste()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The number makes each text new, so an old clipboard cannot pass for it. The ledger keeps
    // only the fixed beginning, which is enough to find any of these texts in a log.
    const QString text = m_ledger.keepOutOfLogs("CopiedInPrivate") + QString::number(m_random.generate());
    switchWindowsUntil(
        "the host's clipboard to reach " + m_name, [&] { clipboard->setText(text); },
        [&] { return m_stick->control("clipboard")["text"] == text; });
    // The added word tells the way back from the way there, as the host's clipboard already holds
    // the text itself.
    switchWindowsUntil(
        "the clipboard of " + m_name,
        [&] {
            m_stick->control("clipboard", {{"text", text + " back"}});
        },
        [&] { return clipboard->text() == text + " back"; });
}

void StickUser::notify()
{
    m_tarnix.activate("form");
    m_stick->control("notify", {{"id", QString::number(m_random.generate())},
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
    // The ledger counts a recording only when its file exists, as a click alone may not have begun
    // one.
    m_ledger.expectRecording();
}

void StickUser::listen()
{
    const auto packets = [&] { return m_stick->control("microphone")["packets"].toInt(); };
    // Only growth counts, since the packets from before a restart of the sound server are still in
    // the number.
    const int before = packets();
    m_tarnix.await("the microphone of " + m_name, [&] { return packets() > before; });
}

void StickUser::startCamera()
{
    // The desktop has no camera: the host has to answer, and go on as before.
    const QJsonObject answer = sendControl(m_stick->stateFolder(), "binder-call",
                                           {{"object", "cameraService"},
                                            {"function", kCameraStart},
                                            {"args", QJsonArray{7, "0", 640, 480, 30, 35}}},
                                           kPatience);
    // Any other error is a proper answer here, and only silence fails the step.
    if (answer["error"].toString().contains("did not answer"))
        throw std::runtime_error("the camera of " + m_name.toStdString() + " is not answered");
}

void StickUser::openChat()
{
    if (!m_hasAgent)
        return;
    QJsonObject network;
    // Ends on success or failure, so that a network that cannot come up is reported with its
    // cause.
    m_tarnix.await("the network of " + m_name, [&] {
        network = m_stick->control("network");
        return network["up"].toBool() || network["failure"] != "";
    });
    if (!network["up"].toBool())
        throw std::runtime_error("no network for the chat: " + network["failure"].toString().toStdString());
    m_stick->control("agent-start", {{"apiKey", kApiKey}});
    m_tarnix.click(m_window + " #tarnVaneChatButton");
    m_tarnix.waitFor("TarnVaneChatWidget");
    m_tarnix.waitUntilGone("#tarnVaneGatewayPlaceholder");
}

void StickUser::backUp()
{
    const QString blob = "blob" + QString::number(m_random.bounded(kBlobNames));
    const QString source = m_stick->stateFolder() + "/blob";
    const QByteArray content = writeSource(source);
    // For the stick "Pocket", blob1 is expected at Pocket/bl/blob1 below the backup folder.
    m_jobs.push_back({begin("backup-write", {{"repo", m_name}, {"name", blob}, {"from", source}}),
                      QStringList{defaultBackupDir(), m_name, blob.left(2), blob}.join('/'), content, true});
}

void StickUser::readSharedFile()
{
    const QByteArray content = writeSource(m_sharedFolder + "/shared");
    // Reading must not change the file on the host, so it is expected as written. The copy on the
    // stick is expected only when its job succeeds.
    m_ledger.expectFile(m_sharedFolder + "/shared", content);
    const QString target = m_stick->stateFolder() + "/shared" + QString::number(m_filesMade);
    m_jobs.push_back({begin("share-read", {{"id", "/shared"}, {"to", target}}), target, content});
}

void StickUser::transfer()
{
    // Named before writeSource() moves the number on, so that the next file gets another name.
    const QString file = "/file" + QString::number(m_filesMade);
    const QByteArray content = writeSource(m_stick->stateFolder() + file);
    // beginTransfer() runs before the new job joins m_jobs, so it marks only earlier transfers as
    // overtaken. The command goes on behind the open chooser until chooseFolder() answers it.
    Job& job
        = m_jobs.emplace_back(beginTransfer("transfer-export", {{"from", m_stick->stateFolder() + file}}),
                              m_transferFolder + file, content);
    job.isTransfer = true;
    m_tarnix.waitFor(kChooser);
}

void StickUser::chooseFolder()
{
    m_tarnix.pressKeys(kChooser, {"Return"});
    m_tarnix.waitUntilGone(kChooser);
}

void StickUser::writeSharedFile()
{
    const QString source = m_stick->stateFolder() + "/new shared";
    const QByteArray content = writeSource(source);
    // Forgotten before the command starts, since from then on the file may hold the old content,
    // the new or a mixture.
    m_ledger.forgetFile(m_sharedFolder + "/shared");
    Job& job = m_jobs.emplace_back(begin("share-write", {{"id", "/shared"}, {"from", source}}),
                                   m_sharedFolder + "/shared", content);
    job.isInPlace = true;
}

void StickUser::give()
{
    // Kept for chooseFile(), which has to follow while this chooser is open.
    m_given = "give" + QString::number(m_filesMade);
    const QString source = m_transferFolder + '/' + m_given;
    const QByteArray content = writeSource(source);
    m_ledger.expectFile(source, content);
    const QString target = m_stick->stateFolder() + "/received";
    QDir().mkpath(target);
    Job& job = m_jobs.emplace_back(beginTransfer("transfer-import", {{"kind", "file"}, {"to", target}}),
                                   target + '/' + m_given, content);
    job.isTransfer = true;
    m_tarnix.waitFor(kChooser);
}

void StickUser::chooseFile()
{
    m_tarnix.replaceText(QStringLiteral("%1 #fileNameEdit").arg(kChooser), m_given);
    // The first press may only take the completion that the field offers.
    m_tarnix.await("the chooser to take " + m_given, [&] {
        // Pressed only while the chooser shows, as an earlier press may have closed it by now.
        if (m_tarnix.shows(kChooser))
            m_tarnix.pressKeys(kChooser, {"Return"});
        return waitUntil([&] { return !m_tarnix.shows(kChooser); }, 1s);
    });
}

/// Either the disk is full from the start, which the chooser finds, or it fills up on the way.
void StickUser::transferToFullDisk()
{
    const QString filler = m_transferFolder + "/.filler";
    fillDisk(filler);
    // Runs on every way out, also when something below throws. A filler left behind would make
    // later transfers fail for lack of room.
    const auto removeFiller = qScopeGuard([&] { QFile::remove(filler); });
    // A transfer that is on its way there now fails, and the part that it wrote goes, which leaves room.
    finishJobsWhere([&](const Job& job) { return job.target.startsWith(m_transferFolder + '/'); });
    // Starts the filler over, so that it also takes the room that the ended transfers gave back.
    fillDisk(filler);
    const bool fillsOnTheWay = m_random.bounded(2);
    if (fillsOnTheWay)
        QFile::resize(filler, QFileInfo(filler).size() - kRoomOnFullDisk);
    // Listed when no earlier job can add a file any more. The filler is in the list, so it does
    // not count as left over.
    const QStringList before = entriesOf(m_transferFolder);

    const QString file = "/file" + QString::number(m_filesMade++);
    const QByteArray content = noise(kFileForFullDisk, m_random.generate());
    writeFile(m_stick->stateFolder() + file, content);
    m_ledger.noteContent(m_transferFolder + file,
                         "what was sent to a full disk as " + m_transferFolder + file, content);
    // Kept out of m_jobs, because failure is the right outcome here and is checked below.
    std::future<QJsonObject> result
        = beginTransfer("transfer-export", {{"from", m_stick->stateFolder() + file}});
    m_tarnix.waitFor(kChooser);
    chooseFolder();
    if (!fillsOnTheWay) {
        m_tarnix.waitFor(kFolderWarning);
        m_tarnix.pressKeys(kFolderWarning, {"Return"});
    }
    while (!waitUntil([&] { return result.wait_for(0s) == std::future_status::ready; })) {}
    // The file cannot fit, so an answer without an error claims something untrue.
    if (!result.get().contains("error"))
        throw std::runtime_error("a transfer to a full disk is reported whole");
    QStringList left;
    // Whatever was not there before is a remnant of the failed transfer. It may take a moment to
    // go, hence the wait below.
    const auto isClean = [&] {
        left = entriesOf(m_transferFolder);
        for (const QString& entry : before)
            left.removeOne(entry);
        return left.isEmpty();
    };
    if (!waitUntil(isClean, kCleanUpLimit))
        throw std::runtime_error("a transfer to a full disk leaves " + left.join(", ").toStdString());
}

void StickUser::pull()
{
    m_stick->pull();
    // Undoes fallSilent(), so that the next plug starts with a stick that answers.
    m_stick->control("set", {{"silent", false}, {"frozen", false}});
    m_watching = false;
}

void StickUser::fallSilent()
{
    m_stick->set(m_random.bounded(2) ? "silent" : "frozen", true);
    m_watching = false;
}

void StickUser::killStick()
{
    m_stick->kill();
    // Read before the stick is destroyed. The new one gets the same folder and settings, and the
    // old one is gone before the two could share them.
    const QString folder = m_stick->stateFolder();
    m_stick.reset();
    m_stick = std::make_unique<SimulatedStick>(m_settings, folder);
    m_watching = false;
}

QStringList StickUser::finishJobs()
{
    return finishJobsWhere([](const Job&) { return true; });
}

QStringList StickUser::finishJobsWhere(const std::function<bool(const Job&)>& isChosen)
{
    // Moves the chosen jobs to the front and keeps their order. Of two that wrote to the same
    // target, the later one therefore has the last word in the ledger.
    const auto others = std::ranges::stable_partition(m_jobs, isChosen);
    std::vector<Job> chosen(std::make_move_iterator(m_jobs.begin()), std::make_move_iterator(others.begin()));
    m_jobs.erase(m_jobs.begin(), others.begin());
    QStringList errors;
    for (Job& job : chosen) {
        while (!waitUntil([&] { return job.result.wait_for(0s) == std::future_status::ready; })) {}
        const QJsonObject result = job.result.get();
        if (!result.contains("error")) {
            m_ledger.expectFile(job.target, job.content);
            continue;
        }
        // The failure of an overtaken transfer is no error to report, but the ledger is still told
        // below what it may have left.
        if (!job.isOvertaken)
            errors.append(job.target + ": " + result["error"].toString());
        // An atomic job leaves the old content or all of the new. For others the content is only
        // noted, so that a damaged file can be traced to it.
        if (job.isAtomic)
            m_ledger.allowFile(job.target, job.content);
        else
            m_ledger.noteContent(job.target, "what a command that failed sent to " + job.target, job.content);
        if (job.isInPlace)
            m_ledger.forgetFile(job.target);
    }
    return errors;
}

void StickUser::findWindow()
{
    // Found by the name of the stick, as both have a window of this kind. The id then tells this
    // window from any later one.
    m_window = '@' + m_tarnix.waitFor("os_form #nameLabel=" + m_name).windowId();
}

/// Drags the pointer over the dots of the password in turn, as a user draws a pattern.
void StickUser::drawPattern()
{
    const QString grid = m_window + " #patternWidget";
    const QSize area = m_tarnix.waitFor(grid).area().size();
    for (qsizetype i = 0; i < m_password.size(); ++i) {
        // Digits count from 1 and dots from 0: "14789" visits dots 0, 3, 6, 7 and 8, down the left
        // column and along the bottom.
        m_tarnix.pointAt(grid, dotPlace(area, m_password[i].digitValue() - 1));
        // Pressed only when the pointer is on the first dot, and held until the last one is
        // reached.
        if (i == 0)
            xdotool({"mousedown", "1"});
    }
    xdotool({"mouseup", "1"});
}

QByteArray StickUser::writeSource(const QString& path)
{
    // From 0 to 1,499,999 bytes, so an empty file is possible too.
    const qsizetype size = m_random.bounded(kMaxFileBytes);
    const QByteArray content = noise(size, m_random.generate());
    writeFile(path, content);
    ++m_filesMade;
    return content;
}

std::future<QJsonObject> StickUser::begin(const QString& command, const QJsonObject& arguments) const
{
    // Starts at once on a thread of its own, which works on copies of the arguments. The future
    // waits for that thread when it is destroyed, so a job that is dropped blocks until its
    // command ends.
    return std::async(std::launch::async, sendControl, m_stick->stateFolder(), command, arguments, kPatience);
}

/// The host keeps one transfer for each stick, and ends the one before when the stick opens the next: if that
/// one was still on its way, its failure is the stick's own doing.
std::future<QJsonObject> StickUser::beginTransfer(const QString& command, const QJsonObject& arguments)
{
    for (Job& job : m_jobs) {
        // A transfer that is already over keeps its own result, so a real failure still counts.
        if (job.isTransfer && job.result.wait_for(0s) != std::future_status::ready)
            job.isOvertaken = true;
    }
    return begin(command, arguments);
}

/// The clipboard crosses when the window gains or loses the focus. The other stick's may get in between,
/// so this tries again.
void StickUser::switchWindowsUntil(const QString& what, const std::function<void()>& prepare,
                                   const std::function<bool()>& condition) const
{
    const QString own = m_window + " #nameLabel";
    // Each try leaves the stick's window first, so that it truly gains the focus and then loses
    // it, which covers both directions. The text is set anew each time, as the other stick's may
    // have replaced it.
    m_tarnix.await(what, [&] {
        m_tarnix.activate("form");
        prepare();
        m_tarnix.activate(own);
        m_tarnix.activate("form");
        return waitUntil(condition, 1s);
    });
}
