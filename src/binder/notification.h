#pragma once

#include "binder/binder_data_interface.h"

#include <QString>

class QCborArray;
class QCborValue;

namespace Tarnix {

/// The part of a notification that is shown.
class DisplayContent : public BinderRecord {
public:
    QString title;
    QString text;
    // Carried by the device, not used by the host.
    QString subText;
    QString bigText;
    bool firstFlag = false;
    bool secondFlag = false;

    static DisplayContent fromCbor(const QCborValue& map);
    void setField(int index, const QVariant& value) override;

protected:
    QVariantList fields() const override;
};

/// One notification posted on the device.
class Notification : public BinderRecord {
public:
    static constexpr auto kWireName = "com.varnel.vorda.notification.Notification";

    QString version = QStringLiteral("1.0");
    QString id;         ///< The same for every re-post, and named by the removal.
    QString groupKey;   ///< Shared by notifications that belong together.
    QString sourceName; ///< Shown before the title.
    qint64 postTime = 0;
    bool alertOnce = false; ///< Once dismissed or displaced, later posts are not shown.
    bool ongoing = false;
    QString category;
    DisplayContent content;

    static Notification fromCbor(const QCborValue& map);
    void setField(int index, const QVariant& value) override;

protected:
    QVariantList fields() const override;
};

class Notifications : public BinderList<Notification> {
public:
    static constexpr auto kWireName = "com.varnel.vorda.notification.Notifications";

    /// From the wire form: a map whose key 1 holds the array.
    static Notifications fromCbor(const QCborValue& map);
    static Notifications fromArray(const QCborArray& array);
};

} // namespace Tarnix
