/*
 * Plays logind's delay locks over D-Bus. Each lock is a pipe: the caller gets the write end, and
 * the read end kept here hangs up once the caller has closed it. Sleep and shutdown are announced
 * while a lock is held, then wait for the last hang-up.
 */
#include "support/login/fake_login_manager.h"

#include "support/wait.h"

#include <QDBusMessage>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr char kService[] = "org.freedesktop.login1";
constexpr char kPath[] = "/org/freedesktop/login1";

} // namespace

FakeLoginManager::FakeLoginManager()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SystemBus, kService))
{
    // The object goes first, so that whoever sees the service name appear finds the object behind
    // it.
    if (!m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
        || !m_bus.registerService(kService))
        throw std::runtime_error("cannot register the login manager");
}

FakeLoginManager::~FakeLoginManager()
{
    QDBusConnection::disconnectFromBus(kService);
}

QDBusUnixFileDescriptor FakeLoginManager::Inhibit(const QString& what, const QString&, const QString&,
                                                  const QString& mode)
{
    int ends[2];
    QDBusUnixFileDescriptor lock;
    if (what == "sleep:shutdown" && mode == "delay" && ::pipe2(ends, O_CLOEXEC) == 0) {
        m_locks.emplace_back(ends[0]);
        // Hands over ownership without duplicating. A copy left open here would keep the lock held
        // for good.
        lock.giveFileDescriptor(ends[1]);
    }
    return lock;
}

bool FakeLoginManager::isDelayed() const
{
    return std::ranges::any_of(m_locks, [](const platform::FileDescriptor& lock) {
        // With no events asked for, poll still reports a hang-up: 0 means the write end is open
        // somewhere, 1 that the lock is released.
        pollfd hungUp{lock.get(), 0, 0};
        return ::poll(&hungUp, 1, 0) == 0;
    });
}

bool FakeLoginManager::prepareFor(const QString& signal)
{
    // Without a lock to begin with, the wait below would succeed at once and prove nothing.
    if (!waitUntil([this] { return isDelayed(); }))
        return false;
    announce(signal, true);
    return waitUntil([this] { return !isDelayed(); });
}

void FakeLoginManager::announce(const QString& signal, bool starting)
{
    m_bus.send(QDBusMessage::createSignal(kPath, "org.freedesktop.login1.Manager", signal) << starting);
}
