#pragma once

#include "binder/binder_proxy.h"

/// The device service "power". Neither call waits: the device may be gone before it can answer.
class IPowerService : public BinderProxy {
    Q_OBJECT

public:
    using BinderProxy::BinderProxy;

    void reboot() const;
    void shutdown() const;
};
