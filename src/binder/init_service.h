#pragma once

#include "binder/binder_host_object.h"

class IServiceManager;

/// The bootstrap object: id 0 on both peers. The host's takes back the objects that the device no
/// longer needs, and the device's leads to its services.
class InitService : public BinderHostObject {
    Q_OBJECT

public:
    explicit InitService(QSharedPointer<VBinder> binder);

    /// Null when the device offers no binder services or does not answer.
    QSharedPointer<IServiceManager> getServiceManager() const;

private:
    static const InterfaceTable kTable;

    void releaseObject(qint64 objectId);
};
