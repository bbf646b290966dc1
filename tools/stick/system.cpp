#include "system.h"

#include "stick.h"
#include "wire.h"

#include <QHostAddress>

#include <cmath>

namespace {

constexpr quint32 kProtocolVersion = 2;
constexpr int kDefaultBusinessVersion = 19;

void requireEnd(const wire::Reader& reader)
{
    if (!reader.atEnd())
        throw std::length_error("record is too long");
}

} // namespace

System::System(Stick& stick)
    : m_stick(stick)
{
    stick.setDefault("businessVersion", kDefaultBusinessVersion);
    addSetUpCommands();
    addInputCommands();

    Stream& rotations = stick.channel().stream(code::Rotation);
    connect(&rotations, &Stream::opened, this, [this, &rotations] { rotations.push(wire::le(m_rotation)); });
    connect(&stick, &Stick::modeChanged, this, [this] {
        setScreenStarted(false);
        m_rotation = 0;
        m_network = {};
    });
    stick.onControl("rotate", [this](const QJsonObject& arguments) {
        rotate(arguments["angle"].toInt());
        return QJsonObject();
    });
}

void System::addSetUpCommands()
{
    const auto accept = [this](int code, std::function<void(wire::Reader&)> apply) {
        m_stick.channel().respond(code, [apply](const QByteArray& payload) {
            wire::Reader reader(payload);
            apply(reader);
            requireEnd(reader);
            return QByteArray();
        });
    };

    m_stick.channel().respond(code::Versions, [this](const QByteArray&) {
        return wire::le(kProtocolVersion) + wire::le(m_stick.setting("businessVersion").toInt());
    });
    m_stick.channel().respond(
        code::Security, [this](const QByteArray& message) { return m_stick.answerSecureMessage(message); });
    accept(code::ResetServer, [this](wire::Reader&) {
        m_stick.channel().closeStreams();
        setScreenStarted(false);
        emit serverReset();
    });
    accept(code::StartScreen, [this](wire::Reader&) { setScreenStarted(true); });
    accept(code::StopScreen, [this](wire::Reader&) { setScreenStarted(false); });
    accept(code::Resolution, [this](wire::Reader& reader) {
        m_resolution.setWidth(reader.le<qint32>());
        m_resolution.setHeight(reader.le<qint32>());
    });
    accept(code::Density, [](wire::Reader& reader) { reader.le<quint32>(); });
    accept(code::Mtu, [this](wire::Reader& reader) {
        m_network.mtu = reader.le<qint32>();
        emit networkChanged();
    });
    accept(code::VirtualNet, [this](wire::Reader& reader) {
        m_network = {reader.be<quint32>(), reader.be<quint32>(), reader.be<quint32>(), m_network.mtu};
        m_stick.record("subnet", {{"address", QHostAddress(m_network.address).toString()},
                                  {"netmask", QHostAddress(m_network.netmask).toString()},
                                  {"gateway", QHostAddress(m_network.gateway).toString()}});
        emit networkChanged();
    });
}

void System::addInputCommands()
{
    CommandChannel& channel = m_stick.channel();
    channel.listen(code::Touch, [this](const QByteArray& records) { onTouches(records); });
    channel.listen(code::Key, [this](const QByteArray& records) { onKeys(records); });
    channel.listen(code::SensorConfig, [this](const QByteArray& record) { onSensorValues(record); });
    channel.listen(code::Battery, [this](const QByteArray& record) {
        wire::Reader reader(record);
        m_stick.record("battery", {{"percent", reader.le<quint8>()}, {"onMains", reader.le<quint8>() != 0}});
        requireEnd(reader);
    });
}

void System::onTouches(const QByteArray& records)
{
    for (wire::Reader reader(records); !reader.atEnd();) {
        const auto time = reader.le<qint64>();
        const QPointF position{reader.le<float>(), reader.le<float>()};
        const int action = reader.le<quint8>();
        reader.take(1);
        m_stick.record("touch",
                       {{"time", time}, {"x", position.x()}, {"y", position.y()}, {"action", action}});
        emit touched(position, TouchAction(action));
    }
}

void System::onKeys(const QByteArray& records)
{
    for (wire::Reader reader(records); !reader.atEnd();) {
        const auto key = reader.le<qint32>();
        const int action = reader.le<quint8>();
        m_stick.record("key", {{"key", key}, {"action", action}, {"time", reader.le<qint64>()}});
        emit keyChanged(key, action == 1);
    }
}

void System::onSensorValues(const QByteArray& record)
{
    wire::Reader reader(record);
    reader.take(1);
    const auto x = reader.le<float>();
    const auto y = reader.le<float>();
    m_stick.record("gravity", {{"x", x}, {"y", y}, {"z", reader.le<float>()}});
    reader.take(3 * sizeof(float));
    requireEnd(reader);
    if (std::abs(x) > std::abs(y))
        rotate(x < 0 ? 90 : 270);
    else
        rotate(y < 0 ? 180 : 0);
}

void System::setScreenStarted(bool started)
{
    if (std::exchange(m_screenStarted, started) != started)
        emit screenStartedChanged(started);
}

void System::rotate(int angle)
{
    if (std::exchange(m_rotation, angle) == angle)
        return;
    if (Stream& rotations = m_stick.channel().stream(code::Rotation); rotations.isOpen())
        rotations.push(wire::le(angle));
    emit rotationChanged(angle);
}
