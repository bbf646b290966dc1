#include "binder/init_service.h"

#include "binder/service_manager.h"
#include "binder/vbinder.h"

const InterfaceTable InitService::kTable{.functions = {{1, &InitService::releaseObject}}};

InitService::InitService(QSharedPointer<VBinder> binder)
    : BinderHostObject(std::move(binder), kTable, kBootstrapObjectId)
{
}

QSharedPointer<IServiceManager> InitService::getServiceManager() const
{
    const QCborMap reply = lookUp(kBootstrapObjectId, 2, {});
    if (!reply[binder_key::Succeeded].toBool())
        return nullptr;
    return decodeValue<QSharedPointer<IServiceManager>>(reply[binder_key::Result].toArray(), binder())
        .value_or(nullptr);
}

void InitService::releaseObject(qint64 objectId)
{
    // Without the bootstrap object the device could never release anything again.
    if (objectId != kBootstrapObjectId)
        binder()->releaseObject(objectId, false);
}
