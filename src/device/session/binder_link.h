#pragma once

#include <QSharedPointer>
#include <QThread>

class CommandChannel;
class IPowerService;
class IServiceManager;
class InitService;
class VBinder;

/// The binder endpoint on its thread, wired to the command channel, and the bootstrap objects that
/// are there even without a screen session. Worker thread.
class BinderLink {
public:
    explicit BinderLink(CommandChannel& channel);
    /// Waits for the device calls that are running.
    ~BinderLink();
    Q_DISABLE_COPY_MOVE(BinderLink)

    /// Reads and bootstraps anew, as a reset of the device's server has forgotten everything.
    void refresh();
    void setBusinessVersion(int version);

    /// Null before the first refresh, and for a device without binder services.
    const IServiceManager* serviceManager() const { return m_serviceManager.data(); }

    /// Both return once the request has left, and do nothing without the power service.
    void rebootDevice();
    void shutdownDevice();

private:
    void requestPowerAction(void (IPowerService::*action)() const);
    void releaseBootstrap();

    CommandChannel& m_channel;
    QThread m_thread;
    const QSharedPointer<VBinder> m_endpoint;
    QSharedPointer<InitService> m_initService;
    QSharedPointer<IServiceManager> m_serviceManager;
    QSharedPointer<IPowerService> m_power;
};
