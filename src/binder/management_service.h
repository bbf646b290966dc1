#pragma once

#include "binder/binder_proxy.h"

/// The device service "management". A getter whose call fails gives an empty text.
class IManagementService : public BinderProxy {
    Q_OBJECT

public:
    using BinderProxy::BinderProxy;

    QString getBrand() const { return text(1); }
    QString getModel() const { return text(2); }
    QString getDisplayModel() const { return text(3); }
    void unbindCurrentHost() const { invokeRemoteVoid(4); }
    QString getMemoryTotalSize() const { return text(5); }
    QString getInternalStorageTotalSize() const { return text(6); }
    QString getOsVersion() const { return text(7); }

private:
    QString text(int functionIndex) const { return invokeRemote<QString>(functionIndex).value_or(QString()); }
};
