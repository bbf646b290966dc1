#pragma once

#include "binder/binder_proxy.h"

/// The device's directory of services.
class IServiceManager : public BinderProxy {
    Q_OBJECT

public:
    static constexpr auto kDescriptor = "com.varnel.vorda.vbinder.IServiceManager";

    using BinderProxy::BinderProxy;

    /// The handle of the named service, or kNoObjectId when the device does not offer it.
    qint64 getService(const QString& name) const;

    /// A new proxy of the named service, or null when the device does not offer it.
    template <std::derived_from<BinderProxy> Service>
    QSharedPointer<Service> getService(const QString& name) const
    {
        const qint64 handle = getService(name);
        return handle == kNoObjectId ? nullptr : makeBinderObject<Service>(binder(), handle);
    }
};
