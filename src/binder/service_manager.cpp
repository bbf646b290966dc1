#include "binder/service_manager.h"

#include "binder/binder_packet.h"

qint64 IServiceManager::getService(const QString& name) const
{
    // Not invokeRemote(): a service that is missing is no error, and the result's type name is free.
    const QCborMap reply = lookUp(objectId(), 1, packArgs(name));
    if (!reply[binder_key::Succeeded].toBool())
        return kNoObjectId;
    return decodeHandle(reply[binder_key::Result].toArray().at(1)).value_or(kNoObjectId);
}
