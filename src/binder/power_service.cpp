#include "binder/power_service.h"

#include <QDebug>

void IPowerService::reboot() const
{
    qInfo() << "invok reboot";
    postRemote(1);
}

void IPowerService::shutdown() const
{
    qInfo() << "invok shutDown";
    postRemote(2);
}
