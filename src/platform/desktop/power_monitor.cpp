/*
 * Turns the login manager's signals on the system bus into Qt signals, and holds a delay lock that
 * makes the system wait while receivers act. The lock is requested at construction, given up once
 * the receivers of a coming sleep or shutdown have returned, and requested again when that is over
 * or called off.
 */
#include "platform/desktop/power_monitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform {
namespace {

constexpr auto kService = "org.freedesktop.login1";
constexpr auto kPath = "/org/freedesktop/login1";
constexpr auto kInterface = "org.freedesktop.login1.Manager";

} // namespace

PowerMonitor::PowerMonitor(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    // Naming the service makes the bus pass on these signals only from the login manager itself.
    bus.connect(kService, kPath, kInterface, "PrepareForSleep", this, SLOT(onPrepareForSleep(bool)));
    bus.connect(kService, kPath, kInterface, "PrepareForShutdown", this, SLOT(onPrepareForShutdown(bool)));
    requestDelay();
}

void PowerMonitor::onPrepareForSleep(bool starting)
{
    if (starting) {
        // Directly connected receivers run inside this emit, so the lock goes only after it.
        // Released earlier, the system could sleep while they still work.
        emit aboutToSleep();
        releaseDelay();
    } else {
        requestDelay();
        emit resumed();
    }
}

void PowerMonitor::onPrepareForShutdown(bool starting)
{
    if (starting) {
        emit aboutToShutDown();
        releaseDelay();
    } else {
        requestDelay();
    }
}

void PowerMonitor::requestDelay()
{
    // Stays true from the first request until releaseDelay(), so a repeated signal asks for no
    // second lock.
    if (std::exchange(m_delayWanted, true))
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Inhibit");
    call.setArguments(
        {"sleep:shutdown", QCoreApplication::applicationName(), "Closing device sessions", "delay"});
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> answer = *watcher;
        // The answer may come after releaseDelay(). Storing it then would hold up the very sleep
        // that was just let through.
        if (m_delayWanted && answer.isValid())
            m_delayLock = answer.value();
    });
}

void PowerMonitor::releaseDelay()
{
    m_delayWanted = false;
    m_delayLock = {};
}

} // namespace platform
