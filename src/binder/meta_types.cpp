#include "binder/meta_types.h"

#include "binder/binder_packet.h"
#include "binder/notification.h"
#include "binder/transfer_types.h"

namespace {

template <typename Record, typename Source>
void registerRecord(const char* name, auto convert)
{
    qRegisterMetaType<Record>(name);
    if (!QMetaType::hasRegisteredConverterFunction<Source, Record>())
        QMetaType::registerConverter<Source, Record>(convert);
}

template <typename Enum>
Enum fromName(const QString& name)
{
    return Enum(name);
}

} // namespace

void initRisterMetaType()
{
    using namespace Tarnix;
    qRegisterMetaType<BinderResponsePack>();
    registerRecord<DisplayContent, QCborMap>("Tarnix::DisplayContent", &DisplayContent::fromCbor);
    registerRecord<Notification, QCborMap>("Tarnix::Notification", &Notification::fromCbor);
    registerRecord<Notifications, QCborArray>("Tarnix::Notifications", &Notifications::fromArray);
    registerRecord<StreamType, QString>("StreamType", &fromName<StreamType>);
    registerRecord<FlashTransferFileChooserType, QString>("FlashTransferFileChooserType",
                                                          &fromName<FlashTransferFileChooserType>);
}
