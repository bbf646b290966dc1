#pragma once

#include "device/link/usb_io.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

/// A running `tarnix-stick`, plugged in from construction on. tools/stick/README.md lists its settings
/// and commands. Failures throw `std::runtime_error`.
class SimulatedStick {
public:
    static constexpr double kUsb2Rate = 40e6;
    static constexpr double kUsb3Rate = 400e6;

    struct Request {
        int code;
        int flags;
        qsizetype size;
        QByteArray payload; ///< The first 16 KiB.
    };

    /// For example `{{"mode", "os"}, {"businessVersion", 8}}`. Giving the `stateFolder` of an earlier
    /// stick brings that one back. Calls `installProductSettings`.
    explicit SimulatedStick(const QJsonObject& settings = {}, const QString& stateFolder = {});
    ~SimulatedStick();
    Q_DISABLE_COPY_MOVE(SimulatedStick)

    /// Adds the development values to the data root's product.ini, keeping those it has.
    /// Whatever reads them before the first stick exists, such as a repository, needs this first.
    static void installProductSettings();
    /// The environment in which the real `Tarnix` finds the simulated sticks.
    static QProcessEnvironment hostEnvironment();

    QString serial() const { return m_serial; }
    QString stateFolder() const { return m_stateFolder; }
    /// "unplugged", "storage", "os" or "off".
    QString mode() const { return control("status")["mode"].toString(); }

    /// Opens it directly, for tests that have no repository.
    QSharedPointer<UsbIo> open() const;

    /// Blocks for the result; any thread.
    QJsonObject control(const QString& command, const QJsonObject& arguments = {}) const;
    /// Runs the event loop meanwhile, for commands that need an answer from this thread.
    QJsonObject controlWhileRunning(const QString& command, const QJsonObject& arguments = {}) const;

    void plug(const QString& mode = "storage") const { control("plug", {{"mode", mode}}); }
    void pull() const { control("pull"); }
    void set(const QString& name, const QJsonValue& value) const { control("set", {{name, value}}); }
    /// Spoils an answer to come: `{{"code", 10}, {"delayMs", 500}}`.
    void fault(const QJsonObject& description) const { control("fault", description); }
    /// Queues an answer to the read command `code`.
    void push(int code, const QByteArray& payload) const;
    /// Ends the process without warning.
    void kill();

    /// What it received on the command channel, oldest first; of one command, or of all.
    QList<Request> requests(int code = -1) const;
    /// What it recorded, such as "touch", "key", or "error" for the host's breaches of the protocol.
    QList<QJsonObject> events(const QString& topic) const;

private:
    QString m_stateFolder;
    QString m_serial;
    QProcess m_process;
};
