#include "binder/notification.h"

#include <QCborArray>
#include <QCborMap>

namespace Tarnix {
namespace {

// The device's records have more fields than the host knows; those read as null.
constexpr int kDisplayContentFields = 7;
constexpr int kNotificationFields = 14;
constexpr int kContentField = 9;

/// Sets the member at the 1-based `index` by Qt's conversion to its type.
template <typename... Members>
void assignField(int index, const QVariant& value, Members&... members)
{
    int position = 0;
    ((++position == index ? void(members = value.value<Members>()) : void()), ...);
}

QVariantList padded(QVariantList fields, int count)
{
    fields.resize(count);
    return fields;
}

} // namespace

DisplayContent DisplayContent::fromCbor(const QCborValue& map)
{
    const QCborMap values = map.toMap();
    DisplayContent content;
    for (int index = 1; index <= kDisplayContentFields; ++index)
        content.setField(index, values[index].toVariant());
    return content;
}

void DisplayContent::setField(int index, const QVariant& value)
{
    assignField(index, value, title, text, subText, bigText, firstFlag, secondFlag);
}

QVariantList DisplayContent::fields() const
{
    return padded({title, text, subText, bigText, firstFlag, secondFlag}, kDisplayContentFields);
}

Notification Notification::fromCbor(const QCborValue& map)
{
    const QCborMap values = map.toMap();
    Notification notification;
    for (int index = 1; index < kContentField; ++index)
        notification.setField(index, values[index].toVariant());
    notification.content = DisplayContent::fromCbor(values[kContentField]);
    return notification;
}

void Notification::setField(int index, const QVariant& value)
{
    assignField(index, value, version, id, groupKey, sourceName, postTime, alertOnce, ongoing, category,
                content);
}

QVariantList Notification::fields() const
{
    return padded({version, id, groupKey, sourceName, postTime, alertOnce, ongoing, category,
                   QVariant::fromValue(content)},
                  kNotificationFields);
}

Notifications Notifications::fromCbor(const QCborValue& map)
{
    return fromArray(map.toMap().value(1).toArray());
}

Notifications Notifications::fromArray(const QCborArray& array)
{
    Notifications batch;
    for (const QCborValueConstRef item : array)
        batch.items.append(Notification::fromCbor(item));
    return batch;
}

} // namespace Tarnix
