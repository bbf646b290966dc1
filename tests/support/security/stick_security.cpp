/*
 * Carries the binding between the host's store and the stick's control channel by hand. The store
 * makes the host's values, the stick takes them and returns its half, and the store completes the
 * binding with that.
 */
#include "support/security/stick_security.h"

#include "core/app_settings.h"
#include "device/security/host_binding_store.h"

QString productKeyOf(const SimulatedStick& stick)
{
    return stick.control("security")["productKey"].toString();
}

void bindToThisHost(const SimulatedStick& stick)
{
    const auto hex = [](ByteView data) { return QString(toByteArray(data).toHex()); };
    HostBindingStore store(stick.serial());
    // The old key goes first, so that a stick bound before starts over.
    store.deleteHostKey();
    store.createHostKey();
    const QJsonObject half = stick.control("add-host", {{"id", hex(store.registrationRandom())},
                                                        {"publicKey", hex(store.hostPublicKey())},
                                                        {"random", hex(store.hostRandom())},
                                                        {"name", "test"}});
    store.completeBinding(hexToBytes(half["point"].toString().toStdString()),
                          hexToBytes(half["random"].toString().toStdString()));

    // Binding the same stick twice must not list it twice.
    const QStringList bound = AppSettings::value("bindDevices").toStringList();
    if (!bound.contains(stick.serial()))
        AppSettings::setValue("bindDevices", bound + QStringList{stick.serial()});
}
