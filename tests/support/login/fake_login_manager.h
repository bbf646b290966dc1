#pragma once

#include "platform/posix/file_descriptor.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <vector>

/// Stands in for logind on the sandbox's system bus. It must exist before the program under test starts.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    FakeLoginManager();
    ~FakeLoginManager() override;

    /// Whether anybody holds a lock that delays sleep and shutdown.
    bool isDelayed() const;

    /// These two go on, as logind does, once every lock is released. False when none was held before, or
    /// one is never released.
    [[nodiscard]] bool sleep() { return prepareFor("PrepareForSleep"); }
    [[nodiscard]] bool shutDown() { return prepareFor("PrepareForShutdown"); }
    void wake() { announce("PrepareForSleep", false); }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode);

private:
    bool prepareFor(const QString& signal);
    void announce(const QString& signal, bool starting);

    QDBusConnection m_bus;
    std::vector<platform::FileDescriptor> m_locks; ///< Our ends of the pipes that were handed out.
};
