#include "stick.h"

#include "line.h"
#include "port.h"
#include "storage_target.h"
#include "system.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSettings>

using namespace std::chrono_literals;

namespace {

constexpr size_t kEventsPerTopic = 4096;
/// How long a restart waits for a host that does not fetch its last answer.
constexpr auto kRestartPatience = 3s;
constexpr auto kRestartPoll = 100ms;

const QStringList kModeNames{"unplugged", "storage", "os", "off"};

Stick::Mode modeNamed(const QString& name)
{
    if (!kModeNames.contains(name))
        throw std::invalid_argument("the modes are " + kModeNames.join(", ").toStdString());
    return Stick::Mode(kModeNames.indexOf(name));
}

bus::Function functionIn(Stick::Mode mode)
{
    if (mode == Stick::Mode::Off)
        return bus::Function::None;
    return mode == Stick::Mode::Os ? bus::Function::CommandChannel : bus::Function::MassStorage;
}

} // namespace

std::vector<void (*)(Stick&)>& registeredProtocols()
{
    static std::vector<void (*)(Stick&)> protocols;
    return protocols;
}

Stick::Stick(const QString& stateFolder, const QJsonObject& settings)
    : m_stateFolder(QDir(stateFolder).absolutePath())
    , m_settings(settings)
    , m_channel(std::make_unique<CommandChannel>(*this))
{
    if (!m_stateFolder.mkpath("."))
        throw std::runtime_error("cannot create " + stateFolder.toStdString());
    setDefault("serial", storedSerial());
    setDefault("sn", "SN" + serial());
    setDefault("sku", "KR01-00");
    setDefault("mode", "storage");
    setDefault("speed", 4);
    setDefault("restartMs", 300);
    connect(&m_restartTimer, &QTimer::timeout, this, &Stick::continueRestart);
    addControls();
}

Stick::~Stick()
{
    pull();
    while (!m_protocols.empty())
        m_protocols.pop_back();
}

void Stick::start()
{
    protocol<System>();
    if (!setting("bare").toBool()) {
        for (const auto create : registeredProtocols())
            create(*this);
    }
    plug(modeNamed(setting("mode").toString()));
    m_control.listen(m_stateFolder.path());
}

QDir Stick::folder(const QString& owner) const
{
    m_stateFolder.mkpath(owner);
    return m_stateFolder.filePath(owner);
}

void Stick::setDefault(const QString& name, const QJsonValue& value)
{
    if (!m_settings.contains(name))
        m_settings[name] = value;
}

QVariant Stick::productValue(const QString& key)
{
    return QSettings(":/product.ini", QSettings::IniFormat).value(key);
}

QString Stick::storedSerial() const
{
    QSettings identity(m_stateFolder.filePath("identity.ini"), QSettings::IniFormat);
    const QString fresh = QString::asprintf("TX%014llX", QRandomGenerator::system()->generate64() >> 8);
    const QString kept = setting("serial").toString(identity.value("serial", fresh).toString());
    identity.setValue("serial", kept);
    return kept;
}

void Stick::plug(Mode mode)
{
    pull();
    if (mode == Mode::Unplugged)
        return;
    const QString usualId = productValue("usb/ids").toStringList().value(int(mode) - int(Mode::Storage));
    const QString id = setting("usbId").toString(usualId);
    const Port::Identity identity{id.section(':', 0, 0).toUShort(nullptr, 16),
                                  id.section(':', 1).toUShort(nullptr, 16), uint8_t(setting("speed").toInt()),
                                  functionIn(mode), serial().toLatin1()};
    m_port = std::make_unique<Port>(identity, [this](bus::Fd socket) { onClaimed(std::move(socket)); });
    m_mode = mode;
    applySettings();
    emit modeChanged(mode);
    m_port->announce();
}

void Stick::pull()
{
    m_restartTimer.stop();
    if (m_mode == Mode::Unplugged)
        return;
    m_port.reset();
    m_line.reset();
    m_mode = Mode::Unplugged;
    m_statusByte = 0;
    m_channel->closeStreams();
    emit modeChanged(m_mode);
}

void Stick::restartInto(Mode mode)
{
    m_nextMode = mode;
    m_restartPatience = QDeadlineTimer(kRestartPatience);
    m_restartTimer.start(kRestartPoll);
}

void Stick::continueRestart()
{
    if (m_mode == Mode::Unplugged)
        return plug(m_nextMode);
    const bool heard = (!m_line || m_line->isDrained()) && !(m_storage && m_storage->holdsReply());
    if (heard || m_restartPatience.hasExpired()) {
        pull();
        m_restartTimer.start(setting("restartMs").toInt());
    }
}

void Stick::onClaimed(bus::Fd socket)
{
    if (m_line)
        m_channel->closeStreams();
    m_line = std::make_unique<Line>(std::move(socket), m_port->record().packetSize(), m_mode == Mode::Os);
    applySettings();
    if (m_mode == Mode::Storage) {
        m_storage = new StorageTarget(*this, m_line.get());
        return;
    }
    m_channel->attach(m_line.get());
    connect(m_line.get(), &Line::closed, m_channel.get(), &CommandChannel::closeStreams);
}

void Stick::setStatusBits(quint8 bits, bool set)
{
    m_statusByte = set ? m_statusByte | bits : m_statusByte & ~bits;
    applySettings();
}

void Stick::applySettings()
{
    if (m_line)
        m_line->setRate(setting("lineRate").toDouble());
    if (!m_port)
        return;
    m_port->record().accessDenied = setting("accessDenied").toBool();
    m_port->record().frozen = setting("frozen").toBool();
    m_port->record().statusByte = m_statusByte | quint8(setting("statusByte").toInt());
}

std::optional<QByteArray> Stick::answerSecureMessage(const QByteArray& message)
{
    if (setting("secureEcho").toBool())
        return message;
    std::optional<QByteArray> reply;
    if (m_secureResponder)
        guard([&] { reply = m_secureResponder(message); });
    return reply;
}

Fault Stick::takeFault(int code)
{
    return setting("silent").toBool() ? Fault{.drop = true} : m_faults.take(code);
}

void Stick::onControl(const QString& command, std::function<QJsonObject(const QJsonObject&)> handler)
{
    onControlAsync(command, [handler = std::move(handler)](const QJsonObject& arguments, const auto& reply) {
        reply(handler(arguments));
    });
}

void Stick::onControlAsync(const QString& command, ControlServer::Handler handler)
{
    m_control.add(command, std::move(handler));
}

void Stick::record(const QString& topic, const QJsonObject& event)
{
    std::deque<QJsonObject>& events = m_events[topic];
    if (events.size() == kEventsPerTopic)
        events.pop_front();
    events.push_back(event);
}

bool Stick::guard(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        qWarning("tarnix-stick: %s", error.what());
        record("error", {{"text", error.what()}});
        return false;
    }
}

QJsonObject Stick::status() const
{
    QJsonObject status{{"mode", kModeNames[int(m_mode)]}, {"serial", serial()}, {"settings", m_settings}};
    if (m_port) {
        status["bus"] = m_port->record().busNumber;
        status["address"] = m_port->record().address;
    }
    return status;
}

void Stick::addControls()
{
    const auto action = [this](const QString& command, std::function<void(const QJsonObject&)> act) {
        onControl(command, [this, act](const QJsonObject& arguments) {
            act(arguments);
            return status();
        });
    };
    const auto modeIn
        = [](const QJsonObject& arguments) { return modeNamed(arguments["mode"].toString("storage")); };

    action("status", [](const QJsonObject&) {});
    action("plug", [this, modeIn](const QJsonObject& arguments) { plug(modeIn(arguments)); });
    action("pull", [this](const QJsonObject&) { pull(); });
    action("restart", [this, modeIn](const QJsonObject& arguments) { restartInto(modeIn(arguments)); });
    action("fault", [this](const QJsonObject& arguments) { m_faults.add(arguments); });
    action("clear-faults", [this](const QJsonObject&) { m_faults.clear(); });
    action("quit", [](const QJsonObject&) { QCoreApplication::quit(); });
    action("set", [this](const QJsonObject& arguments) {
        for (const QString& name : arguments.keys()) {
            m_settings[name] = arguments[name];
            emit settingChanged(name);
        }
        applySettings();
    });
    onControl("events", [this](const QJsonObject& arguments) {
        QJsonArray events;
        for (const QJsonObject& event : m_events[arguments["topic"].toString()])
            events += event;
        return QJsonObject{{"events", events}};
    });
}
