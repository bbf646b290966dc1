#pragma once

#include <QSharedPointer>
#include <QThread>

class CommandChannel;
class IPowerService;
class IServiceManager;
class InitService;
class VBinder;

/// The binder endpoint on its thread, wired to the command channel, which runs even without a screen
/// session. Worker thread.
///
/// The bootstrap (the service manager and the power service) is asked for only when something needs it,
/// so that a stick that has not yet proved itself on this connection gets no call from the host.
class BinderLink {
public:
    explicit BinderLink(CommandChannel& channel);
    /// Waits for the device calls that are running.
    ~BinderLink();
    Q_DISABLE_COPY_MOVE(BinderLink)

    /// Reads anew and forgets the bootstrap, as a reset of the device's server has forgotten everything.
    void refresh();
    void setBusinessVersion(int version);

    /// Bootstraps on first use after a refresh, waiting for the device. Null for a device without
    /// binder services.
    const IServiceManager* serviceManager();

    /// Both return once the request has left, and do nothing without the power service.
    void rebootDevice();
    void shutdownDevice();

private:
    void bootstrap();
    void requestPowerAction(void (IPowerService::*action)() const);
    void releaseBootstrap();

    CommandChannel& m_channel;
    QThread m_thread;
    const QSharedPointer<VBinder> m_endpoint;
    QSharedPointer<InitService> m_initService;
    QSharedPointer<IServiceManager> m_serviceManager;
    QSharedPointer<IPowerService> m_power;
    bool m_bootstrapped = false;
};
