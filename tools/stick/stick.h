#pragma once

#include "command_channel.h"
#include "control_server.h"
#include "faults.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>

#include <memory>
#include <typeindex>

class Port;
class StorageTarget;
namespace bus {
class Fd;
}

/// One simulated stick, as its protocols see it. Everything happens on the main thread.
class Stick : public QObject {
    Q_OBJECT

public:
    enum class Mode { Unplugged, Storage, Os, Off };
    /// The reply, or nothing to make the transport report a failure.
    using SecureResponder = std::function<std::optional<QByteArray>(const QByteArray& message)>;

    Stick(const QString& stateFolder, const QJsonObject& settings);
    ~Stick() override;
    /// Creates every registered protocol (none with the setting "bare"), plugs in, and takes commands.
    void start();

    /// The one instance of a protocol, created as `T(Stick&)` on first use and destroyed in reverse order.
    template <typename T>
    T& protocol();

    QString serial() const { return setting("serial").toString(); }
    /// A folder, created on demand, for what `owner` keeps across pulls and runs.
    QDir folder(const QString& owner) const;
    /// From the command line or the "set" command.
    QJsonValue setting(const QString& name) const { return m_settings.value(name); }
    void setDefault(const QString& name, const QJsonValue& value);
    /// A value of the development product.ini, such as "usb/ids".
    static QVariant productValue(const QString& key);

    Mode mode() const { return m_mode; }
    /// Once the host has read what was answered, leaves the bus and comes back in `mode`:
    /// `Os` for a boot, `Off` for a shutdown, `Storage` for a reboot or a reset.
    void restartInto(Mode mode);

    CommandChannel& channel() { return *m_channel; }
    void setStatusBits(quint8 bits, bool set);
    /// Answers secure-channel messages, in mass-storage mode and in OS mode alike.
    void onSecureMessage(SecureResponder responder) { m_secureResponder = std::move(responder); }

    /// Adds a control command. An exception becomes its error.
    void onControl(const QString& command, std::function<QJsonObject(const QJsonObject& arguments)> handler);
    /// The same for one that replies later.
    void onControlAsync(const QString& command, ControlServer::Handler handler);
    /// Notes something for tests to read with the "events" command. The last 4096 of a topic are kept.
    void record(const QString& topic, const QJsonObject& event = {});
    /// Runs `work`, and records an exception under "error" as the host's breach of the protocol.
    bool guard(const std::function<void()>& work);

    // For the transports.
    std::optional<QByteArray> answerSecureMessage(const QByteArray& message);
    Fault takeFault(int code);

signals:
    /// Every change passes through `Unplugged`, where whatever is not stored should be forgotten.
    void modeChanged(Stick::Mode mode);
    void settingChanged(const QString& name);

private:
    void plug(Mode mode);
    void pull();
    void continueRestart();
    void onClaimed(bus::Fd socket);
    void applySettings();
    QString storedSerial() const;
    void addControls();
    QJsonObject status() const;

    const QDir m_stateFolder;
    QJsonObject m_settings;
    ControlServer m_control;
    Faults m_faults;
    std::map<QString, std::deque<QJsonObject>> m_events;
    SecureResponder m_secureResponder;
    std::unique_ptr<CommandChannel> m_channel;

    Mode m_mode = Mode::Unplugged;
    quint8 m_statusByte = 0;
    std::unique_ptr<Port> m_port;
    std::unique_ptr<Line> m_line;
    QPointer<StorageTarget> m_storage;

    QTimer m_restartTimer;
    QDeadlineTimer m_restartPatience;
    Mode m_nextMode = Mode::Storage;

    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> m_protocols;
};

template <typename T>
T& Stick::protocol()
{
    for (const auto& [type, instance] : m_protocols) {
        if (type == typeid(T))
            return *static_cast<T*>(instance.get());
    }
    const auto instance = std::make_shared<T>(*this);
    m_protocols.emplace_back(typeid(T), instance);
    return *instance;
}

std::vector<void (*)(Stick&)>& registeredProtocols();

/// `const RegisterProtocol<Camera> registration;` in a source file gives every stick that protocol.
template <typename T>
struct RegisterProtocol {
    RegisterProtocol()
    {
        registeredProtocols().push_back([](Stick& stick) { stick.protocol<T>(); });
    }
};
