#pragma once

#include "binder/init_service.h"
#include "binder/service_manager.h"
#include "binder/vbinder.h"
#include "support/binder/stick_binder.h"
#include "support/stick/open_channel.h"

#include <QThread>

class VBinderCmdHandler;

/// A simulated stick in OS mode and a bootstrapped endpoint on its link, with the threads of a real
/// session. Calls time out only after kPatience.
class BinderSession {
public:
    explicit BinderSession(QJsonObject stickSettings = {});
    ~BinderSession();

    /// The stick's view of what the host has handed to one of its services.
    StickBinder handedTo(const QString& service) const { return {stick, service}; }
    /// Lives on a thread of its own, which sends and receives the binder's packets.
    VBinderCmdHandler* handler() const { return m_handler; }

    SimulatedStick stick;
    OpenChannel channel{stick};
    QSharedPointer<VBinder> binder;
    QSharedPointer<InitService> bootstrap;
    QSharedPointer<IServiceManager> services;

private:
    QThread m_handlerThread;
    QThread m_endpointThread;
    VBinderCmdHandler* m_handler; ///< Deleted when its thread ends.
};
