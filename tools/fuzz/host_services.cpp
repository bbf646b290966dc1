// Each step is one packet from the device of a session: a call to one of the host objects that it has
// been lent or given since, a reply to one of the host's own calls, or a packet as it stands. The objects
// are the real ones, each over lent folders of its own.

#include "binder/binder_packet.h"
#include "binder/init_service.h"
#include "binder/vbinder.h"
#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/config_manager.h"
#include "core/paths.h"
#include "device/link/usb_command.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/host_calls.h"
#include "fuzz/session_census.h"
#include "fuzz/watched_folder.h"
#include "services/files/backup_storage_provider.h"
#include "services/files/flash_transfer_provider.h"
#include "services/files/record_stream.h"
#include "services/files/shared_folder_provider.h"
#include "services/peripherals/agent_bridge.h"
#include "services/peripherals/camera_service.h"
#include "services/peripherals/clipboard_sync.h"
#include "services/peripherals/notification_sync.h"
#include "services/peripherals/persist_log.h"
#include "support/camera/fake_cameras.h"
#include "support/files.h"
#include "vnet/slirp_handle.h"

#include <QCoreApplication>
#include <QImage>

#include <condition_variable>
#include <thread>

using namespace std::chrono_literals;

namespace {

/// The host's calls that no step answers fail soon, so that an input does not wait for them.
constexpr auto kHostCallTimeout = 100ms;
/// A device call that has not been answered by then holds the host up.
constexpr auto kAnswerPatience = 10s;
/// A call that waits for the device's own answers to the host's calls is left to be answered later.
constexpr auto kDevicePatience = 200ms;
/// The device object that the persist log service is, as the device would name it.
constexpr qint64 kLogServiceId = 7;
constexpr int kLogPieceBytes = 65536;
constexpr int kMaxLogFiles = 4;
constexpr int kMaxLogPieces = 4;
/// Enough for a seed to take a service through all that it does.
constexpr size_t kMaxSteps = 48;

// The objects as the steps number them: those lent first, then the others in the order in which the host
// names them.
enum Lent : uint8_t {
    Bootstrap,
    SharedFolder,
    Backups,
    Transfers,
    Clipboard,
    Notifications,
    Camera,
    Agent,
    FirstChild
};

enum class Act : uint8_t { Call, OneWayCall, Reply, Packet, Film, CaptureLogs, SwitchSharing, Count };

enum class Answer : uint8_t { Unit, Reference, Bytes, Failure, Raw, Null, Count };

/// What the host has sent, as the device would see it. Filled on any thread.
class Outbox {
public:
    void take(const QByteArray& packet);

    bool wasAnswered(qint64 callId)
    {
        const std::lock_guard lock(m_mutex);
        return m_answered.contains(callId);
    }
    /// Whether the host has called the device and no step has answered yet.
    bool awaitsDevice()
    {
        const std::lock_guard lock(m_mutex);
        return !m_calls.empty();
    }
    /// Waits a moment for a packet.
    void awaitPacket()
    {
        std::unique_lock lock(m_mutex);
        m_sent.wait_for(lock, 1ms);
    }
    /// Waits for one while `mayCome` says that one may come, but not for long.
    /// Takes the id of a call that the host has made to the device and no step has answered yet.
    std::optional<qint64> takeCall(size_t pick, const std::function<bool()>& mayCome)
    {
        constexpr auto kPatience = 50ms;
        std::unique_lock lock(m_mutex);
        m_sent.wait_for(lock, kPatience, [&] { return !m_calls.empty() || !mayCome(); });
        if (m_calls.empty())
            return std::nullopt;
        const auto chosen = m_calls.begin() + qsizetype(pick % m_calls.size());
        const qint64 call = *chosen;
        m_calls.erase(chosen);
        return call;
    }
    /// The ids of host objects and the texts that the host's replies have named since the last time.
    std::pair<QList<qint64>, QStringList> takeNews()
    {
        const std::lock_guard lock(m_mutex);
        return {std::exchange(m_namedIds, {}), std::exchange(m_texts, {})};
    }

private:
    void collect(const QCborValue& value, int depth);

    std::mutex m_mutex; ///< Guards all below.
    std::condition_variable m_sent;
    QSet<qint64> m_answered;
    std::vector<qint64> m_calls;
    QList<qint64> m_namedIds;
    QStringList m_texts;
}; // namespace

void Outbox::take(const QByteArray& packet)
{
    constexpr qsizetype kHeaderSize = 9;
    constexpr int kMaxDepth = 8;
    ByteReader header(asBytes(packet));
    const bool isReply = header.u8() == 1;
    const qint64 callId = header.i64();
    QCborParserError parsing;
    const QCborValue body = QCborValue::fromCbor(packet.mid(kHeaderSize), &parsing);
    check(parsing.error == QCborError::NoError && body.isMap(), "the host sends well-formed packets");

    const std::lock_guard lock(m_mutex);
    if (isReply) {
        m_answered.insert(callId);
        collect(body[binder_key::Result], kMaxDepth);
    } else {
        m_calls.push_back(callId);
    }
    m_sent.notify_all();
}

void Outbox::collect(const QCborValue& value, int depth)
{
    constexpr qsizetype kMaxTexts = 16;
    if (depth == 0)
        return;
    if (value.isString() && m_texts.size() < kMaxTexts)
        m_texts.append(value.toString());
    const QCborValue reference = value[1][binder_key::ReferencedId];
    if (value[0] == QLatin1String(kReferenceWireName) && reference.isInteger())
        m_namedIds.append(reference.toInteger());
    if (value.isArray()) {
        for (const QCborValue item : value.toArray())
            collect(item, depth - 1);
    }
    if (value.isMap()) {
        for (const auto& [key, item] : value.toMap())
            collect(item, depth - 1);
    }
}

/// The computer's side: its settings, and one camera, which serve every session.
struct Computer {
    Computer()
    {
        ensureDataDirs(); // as the program does at its start
        cameras.plugIn("0", {{QSize(640, 480), QVideoFrameFormat::Format_RGBX8888, 1, 30}});
    }

    ConfigManager config{"TX-FUZZ"};
    FakeCameras cameras;
};

Computer& computer()
{
    static Computer* const one = new Computer;
    return *one;
}

/// The lent folders of one session, each watched by itself, with something in each to find.
struct Folders {
    Folders()
    {
        for (const WatchedFolder* folder : {&shared, &backups, &received, &sent})
            folder->addLinkOut("link");
        writeFile(shared.path() + "/a.txt", "alpha");
        writeFile(shared.path() + "/folder/b.txt", "beta");
        writeFile(shared.path() + "/.hidden", "hidden");
        writeFile(sent.path() + "/c.txt", noise(3000));
        writeFile(sent.path() + "/folder/d.txt", "delta");
    }

    const WatchedFolder shared;
    const WatchedFolder backups;
    const WatchedFolder received;
    const WatchedFolder sent;
};

/// The device numbers its flags otherwise than the host, and sends no call id with a one-way call.
QByteArray devicePacket(QByteArray packet, BinderResponsePack::Flag flag)
{
    packet[0] = char(flag);
    if (flag == BinderResponsePack::Flag::OneWayCall)
        packet.remove(1, sizeof(qint64));
    return packet;
}

bool isReadable(const QByteArray& packet)
{
    try {
        decodeBinderPacket(asBytes(packet));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

/// A command-18 response of one packet.
QByteArray record(const QByteArray& packet)
{
    return QByteArray(UsbCommand::kResponseHeaderSize, 0)
           + toByteArray(UsbCommand::sizedRecord(asBytes(packet)));
}

class Session {
public:
    /// The folders must outlive the session.
    explicit Session(const Folders& folders);
    ~Session();

    void perform(const FuzzStep& step);

private:
    void call(StepValues& values, uint8_t variant, bool oneWay);
    void reply(StepValues& values, Answer answer);
    void deliver(const QByteArray& packet);
    void awaitAnswer(qint64 callId);
    void learn();
    void film(StepValues& values);
    void captureLogs();
    void switchSharing();
    void end();

    SessionCensus m_census;
    QSharedPointer<VBinder> m_binder = VBinder::create(kHostCallTimeout);
    Outbox m_outbox;
    DrawnNames m_names;
    std::vector<QSharedPointer<BinderInterface>> m_lent;
    QList<qint64> m_objects; ///< Every host object that the device has heard of, in that order.
    QSharedPointer<IPersistLogService> m_logService;
    std::jthread m_logReader;
    std::atomic<bool> m_readingLogs = false;
    bool m_sending = false; ///< Once a transfer to the device may have begun.
    qint64 m_nextCallId = 1;
    bool m_ended = false;
};

Session::Session(const Folders& folders)
{
    ConfigManager& config = computer().config;
    config.setShareFolderPath(folders.shared.path());
    config.setShareFolderState(true);
    config.setBackupPath(folders.backups.path());
    config.setTransferPath(folders.received.path());

    QObject::connect(
        m_binder.data(), &VBinder::sendToDevice, m_binder.data(),
        [this](const QByteArray& packet) { m_outbox.take(packet); }, Qt::DirectConnection);

    const QString received = folders.received.path();
    const QStringList sent{folders.sent.path() + "/c.txt", folders.sent.path() + "/folder"};
    const TransferChooser user = [received, sent](const TransferChoice& choice) {
        return choice.isExport ? QStringList{received} : sent;
    };
    // In the order of `Lent`.
    m_lent = {
        makeBinderObject<InitService>(m_binder),
        makeBinderObject<ISharedFolderProvider>(m_binder, &config),
        makeBinderObject<IBackupStorageProvider>(m_binder, &config),
        makeBinderObject<IFlashTransferProvider>(m_binder, user, &config),
        makeBinderObject<IClipboardCtrl>(m_binder),
        makeBinderObject<INotificationCtrl>(m_binder, &config),
        makeBinderObject<ICamCtrl>(m_binder, &config),
        makeBinderObject<ITarnvaneCallback>(m_binder, QSharedPointer<SlirpHandle>::create()),
    };
    for (const auto& object : m_lent)
        m_objects.append(object->objectId());
    for (const qint64 id : m_objects) {
        const QSharedPointer<BinderHostObject> object = m_binder->objects().findObject(id).object;
        check(object != nullptr, "a lent object can be called");
        checkFullyDrawn(*object, m_objects);
    }
    m_logService = makeBinderObject<IPersistLogService>(m_binder, kLogServiceId);
}

Session::~Session()
{
    end();
}

void Session::perform(const FuzzStep& step)
{
    StepValues values(step.data, m_names);
    switch (Act(step.kind % uint8_t(Act::Count))) {
    case Act::Call:
        call(values, step.variant, false);
        break;
    case Act::OneWayCall:
        call(values, step.variant, true);
        break;
    case Act::Reply:
        reply(values, Answer(step.variant % uint8_t(Answer::Count)));
        break;
    case Act::Packet:
        deliver(QByteArray(UsbCommand::kResponseHeaderSize, 0) + toByteArray(step.data));
        break;
    case Act::Film:
        film(values);
        break;
    case Act::CaptureLogs:
        captureLogs();
        break;
    case Act::SwitchSharing:
        switchSharing();
        break;
    case Act::Count:
        break;
    }
    m_census.checkMemory();
}

void Session::call(StepValues& values, uint8_t variant, bool oneWay)
{
    const qint64 objectId = m_objects[values.byte() % m_objects.size()];
    const QSharedPointer<BinderHostObject> object = m_binder->objects().findObject(objectId).object;
    const DrawnCall drawn = drawCall(object.data(), variant, values, m_objects);

    const qint64 callId = m_nextCallId++;
    const QByteArray packet
        = devicePacket(encodeBinderCall(callId, objectId, drawn.function, drawn.arguments),
                       oneWay ? BinderResponsePack::Flag::OneWayCall : BinderResponsePack::Flag::Call);
    deliver(record(packet));
    // Arguments as they stand may be no CBOR at all, and a packet that cannot be read is not answered.
    if (!oneWay && isReadable(packet))
        awaitAnswer(callId);
    m_sending = m_sending || (object && dynamic_cast<IFlashTransferSession*>(object.data()));
    learn();
}

void Session::reply(StepValues& values, Answer answer)
{
    const std::optional<qint64> callId
        = m_outbox.takeCall(values.byte(), [this] { return m_readingLogs || m_sending; });
    if (!callId)
        return;

    QCborArray result{QLatin1String(kUnitWireName), QCborMap()};
    QCborMap error;
    switch (answer) {
    case Answer::Unit:
    case Answer::Count:
        break;
    case Answer::Reference:
        result = {QLatin1String(kReferenceWireName), deviceReference(values.text(), values.deviceId())};
        break;
    case Answer::Bytes:
        result = encodeValue(values.blob()).toArray();
        break;
    case Answer::Failure:
        error = QCborMap{{binder_key::ClassName, values.text()}, {binder_key::Message, values.text()}};
        break;
    case Answer::Raw:
        result = values.cbor().toArray();
        break;
    case Answer::Null:
        result = {QLatin1String(kReferenceWireName), QCborValue(nullptr)};
        break;
    }
    deliver(record(devicePacket(encodeBinderReply(*callId, answer != Answer::Failure, result, error),
                                BinderResponsePack::Flag::Reply)));
}

void Session::deliver(const QByteArray& packet)
{
    m_binder->receviceDeviceMessage(packet);
    QCoreApplication::processEvents();
}

void Session::awaitAnswer(qint64 callId)
{
    // Some calls ask the user, on this thread, which must go on turning meanwhile. Others wait, as they
    // may, until the device has answered the host's calls (a transfer's close, for its last chunks), which
    // no step can do while this one waits; the session's end will answer them at the latest.
    const auto start = std::chrono::steady_clock::now();
    while (!m_outbox.wasAnswered(callId)) {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited > kDevicePatience && m_outbox.awaitsDevice())
            return;
        check(waited < kAnswerPatience, "the host answers every call");
        QCoreApplication::processEvents();
        m_outbox.awaitPacket();
    }
}

void Session::learn()
{
    const auto [ids, texts] = m_outbox.takeNews();
    for (const qint64 id : ids) {
        if (m_objects.contains(id))
            continue;
        const QSharedPointer<BinderHostObject> object = m_binder->objects().findObject(id).object;
        check(object != nullptr, "an object that the host names can be called");
        checkFullyDrawn(*object, m_objects);
        m_census.watch(object);
        m_objects.append(id);
    }
    m_names.hear(texts);
}

void Session::film(StepValues& values)
{
    QCoreApplication::processEvents();
    FakeCamera* const camera = computer().cameras.opened;
    if (!camera)
        return;
    const int side = 2 + values.byte() % 64;
    QImage picture(side, side + values.byte() % 64, QImage::Format_RGB32);
    picture.fill(QColor::fromRgb(values.byte(), values.byte(), values.byte()));
    camera->film(picture);
    QCoreApplication::processEvents();
}

void Session::captureLogs()
{
    if (m_logReader.joinable())
        return;
    // As a report of a fault gathers them, but with bounds of its own, so that an input ends.
    m_readingLogs = true;
    m_logReader = std::jthread([this, service = m_logService] {
        try {
            const auto captured = service->capture();
            for (int files = 0; files < kMaxLogFiles; ++files) {
                const auto file = captured->nextFile();
                if (!file)
                    break;
                for (int pieces = 0; pieces < kMaxLogPieces && !file->read(kLogPieceBytes).isEmpty();
                     ++pieces) {}
            }
        } catch (const std::exception&) {
            // That is how the device's nonsense is refused.
        }
        m_readingLogs = false;
    });
}

void Session::switchSharing()
{
    ConfigManager& config = computer().config;
    const bool shared = !config.getShareFolderState();
    config.setShareFolderState(shared);
    if (!shared)
        qSharedPointerCast<ISharedFolderProvider>(m_lent[SharedFolder])->onSharedFolderClosing();
}

void Session::end()
{
    if (std::exchange(m_ended, true))
        return;
    m_binder->close();
    if (m_logReader.joinable())
        m_logReader.join();
    for (const auto& object : m_lent)
        m_census.watch(qSharedPointerCast<BinderHostObject>(object));
    m_lent.clear();
    m_logService.reset();
    m_binder.reset();
    m_census.checkNothingOutlives();
}

void run(ByteView input)
{
    computer(); // which is the same for every input
    const WatchedSurroundings surroundings;
    const Folders folders;
    Session session(folders);
    for (const FuzzStep& step : FuzzStep::split(input, kMaxSteps))
        session.perform(step);
}

QByteArray step(Act act, uint8_t variant, const StepValueWriter& values = {})
{
    return FuzzStep{.kind = uint8_t(act), .variant = variant, .data = values.data()}.encoded();
}

/// The rows of each interface are in the order of its functions, from 1.
QByteArray call(uint8_t object, int function, const StepValueWriter& arguments = {})
{
    StepValueWriter values;
    values.byte(object);
    for (const uint8_t byte : arguments.data())
        values.byte(byte);
    return step(Act::Call, uint8_t(function - 1), values);
}

QByteArray answer(Answer kind, const StepValueWriter& values = {})
{
    StepValueWriter picked;
    picked.byte(0);
    for (const uint8_t byte : values.data())
        picked.byte(byte);
    return step(Act::Reply, uint8_t(kind), picked);
}

using W = StepValueWriter;

QByteArray transferStream()
{
    const auto record = [](RecordKey key, const QByteArray& value) {
        return ByteWriter().u32(quint32(key)).u32(quint32(value.size())).append(asBytes(value)).take();
    };
    ByteWriter stream;
    // An entry is made when its data begins, which for a folder is none.
    stream.append(record(RecordKey::Path, "/got"))
        .append(record(RecordKey::Type, {1, char(EntryType::Directory)}))
        .append(record(RecordKey::Data, {}));
    stream.append(record(RecordKey::Path, "/got/e.txt"))
        .append(record(RecordKey::Type, {1, char(EntryType::File)}));
    stream.append(record(RecordKey::Data, "epsilon")).append(record(RecordKey::End, {}));
    return toByteArray(stream.take());
}

QByteArrayList seeds()
{
    constexpr auto kBlob = "0123456789abcdef0123456789abcdef";
    const QByteArray sharedFolder
        = call(SharedFolder, 1) + call(SharedFolder, 2, W().text("/a.txt"))
          + call(SharedFolder, 3, W().text("/").text(""))
          + call(SharedFolder, 4, W().text("/a.txt").text("rw"))
          + call(FirstChild, 2, W().number(0).number(100)) + call(FirstChild, 3, W().number(2).blob("xyz"))
          + call(FirstChild, 1) + call(FirstChild, 6, W().number(3)) + call(FirstChild, 4)
          + call(FirstChild, 5)
          + call(SharedFolder, 5, W().text("/folder").text("text/plain").text("new.txt"))
          + call(SharedFolder, 7, W().text("/folder/b.txt").text("new"))
          + call(SharedFolder, 8, W().text("/a.txt").text("/").text("/folder"))
          + call(SharedFolder, 9, W().text("/folder").text("/"))
          + call(SharedFolder, 10, W().text("/").text("")) + call(FirstChild + 1, 2) + call(FirstChild + 1, 1)
          + call(FirstChild + 1, 3) + call(SharedFolder, 6, W().text("/new.txt"))
          + step(Act::SwitchSharing, 0) + call(SharedFolder, 1) + step(Act::SwitchSharing, 0);
    const QByteArray escapes = call(SharedFolder, 4, W().text("/link/secret").text("rw"))
                               + call(SharedFolder, 5, W().text("/link").text("text/plain").text("x"))
                               + call(SharedFolder, 8, W().text("/a.txt").text("/").text("/link"))
                               + call(SharedFolder, 7, W().text("/a.txt").text("../secret"))
                               + call(SharedFolder, 9, W().text("/link").text("/folder"))
                               + call(SharedFolder, 6, W().text("/link/../secret"));
    const QByteArray backups
        = call(Backups, 3) + call(Backups, 1) + call(Backups, 4) + call(Backups, 5)
          + call(Backups, 2, W().heard(1)) + call(FirstChild, 4, W().text(kBlob).number(0).blob("hello"))
          + call(FirstChild, 5, W().text(kBlob)) + call(FirstChild, 1, W().text(kBlob).number(0).number(5))
          + call(FirstChild, 2, W().text(kBlob))
          + call(FirstChild, 4, W().text("0123").number(0).run(20, 'x'))
          + call(FirstChild, 4, W().text("0123").number(1 << 20).blob("y"))
          + call(FirstChild, 5, W().text("0123")) + call(FirstChild, 3, W().text(""))
          + call(FirstChild + 1, 2) + call(FirstChild + 1, 1) + call(FirstChild + 1, 3) + call(FirstChild, 6)
          + call(FirstChild, 7, W().text(kBlob));
    const QByteArray toHost = call(Transfers, 3) + call(Transfers, 1)
                              + call(FirstChild, 4, W().text("folder")) + call(FirstChild, 1, W().text("tar"))
                              + call(FirstChild + 1, 1, W().number(0).blob(transferStream()))
                              + call(FirstChild + 1, 2) + call(FirstChild, 3);
    QByteArray toDevice = call(Transfers, 2) + call(FirstChild, 4, W().text("file"))
                          + call(FirstChild, 5, W().byte(0).byte(1));
    for (int chunk = 0; chunk < 3; ++chunk)
        toDevice += answer(Answer::Unit);
    toDevice += call(FirstChild, 3);
    const QByteArray peripherals
        = call(Clipboard, 1, W().byte(1)) + call(Clipboard, 2, W().byte(0))
          + call(Clipboard, 3, W().text("copied")) + call(Notifications, 1, W().byte(1))
          + call(Notifications, 2, W().byte(1))
          + call(Notifications, 3,
                 W().text("1").text("g").text("app").number(100).byte(0).byte(1).text("c").text("title").text(
                     "text"))
          + call(Notifications, 4, W().text("1")) + call(Notifications, 5, W().byte(2)) + call(Camera, 1)
          + call(Camera, 2, W().number(1).text("0").number(640).number(480).number(30).number(0))
          + step(Act::Film, 0, W().byte(30).byte(20).byte(200).byte(100).byte(50)) + step(Act::Film, 0)
          + call(Camera, 3, W().text("0")) + call(Agent, 1, W().number(100).text("key"))
          + call(Agent, 5, W().number(3)) + call(Agent, 3) + call(Agent, 4) + call(Agent, 2) + call(Agent, 6)
          + call(Bootstrap, 1, W().byte(SharedFolder));
    const QByteArray logs = step(Act::CaptureLogs, 0) + answer(Answer::Reference, W().text("").byte(1))
                            + answer(Answer::Reference, W().text("").byte(2))
                            + answer(Answer::Bytes, W().blob("log line"))
                            + answer(Answer::Bytes, W().blob("")) + answer(Answer::Null);
    return {sharedFolder, escapes, backups, toHost, toDevice, peripherals, logs};
}

} // namespace

const FuzzTarget kHostServices{"host_services", run, seeds};
