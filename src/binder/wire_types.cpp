/*
 * Converts between CBOR values and the C++ values of binder calls. The number decoders give
 * nullopt for a value they refuse, and `extractArgs` then rejects the whole argument list. In the
 * other direction, `encodeFields` walks a record or list by index.
 */
#include "binder/wire_types.h"

#include "binder/binder_packet.h"

#include <cmath>
#include <utility>

std::optional<qint64> decodeInteger(const QCborValue& value)
{
    // The strict bound keeps the cast defined, as 2^63 itself does not fit in qint64. NaN fails
    // the comparison too.
    if (value.isInteger())
        return value.toInteger();
    // Qt also reports as a double every integer that is too large for 64 signed bits.
    if (value.isDouble() && std::abs(value.toDouble()) < 0x1p63)
        return static_cast<qint64>(value.toDouble());
    return std::nullopt;
}

std::optional<int> WireType<int>::decode(const QCborValue& value, const BinderPtr&)
{
    const std::optional<qint64> number = decodeInteger(value);
    // 3000000000 fits in qint64 but not in int, so it is refused instead of wrapped.
    if (!number || !std::in_range<int>(*number))
        return std::nullopt;
    return static_cast<int>(*number);
}

std::optional<qint64> decodeHandle(const QCborValue& reference)
{
    const std::optional<qint64> handle = decodeInteger(reference.toMap().value(binder_key::ReferencedId));
    if (handle == kBootstrapObjectId || handle == kNoObjectId)
        return std::nullopt;
    return handle;
}

QString decodeDescriptor(const QCborValue& reference)
{
    return reference.toMap().value(binder_key::Descriptor).toString();
}

QCborValue encodeFields(const BinderDataInterface& data)
{
    const int count = data.fieldCount();
    if (data.isList()) {
        QCborArray items;
        for (int index = 0; index < count; ++index)
            items.append(encodeFields(*data.getField(index).value<const BinderDataInterface*>()));
        return items;
    }

    QCborMap fields;
    // Record fields count from 1, list items from 0. The index becomes the map key, so leaving out
    // a null field does not shift the others.
    for (int index = 1; index <= count; ++index) {
        if (const QVariant field = data.getField(index); !field.isNull())
            fields.insert(index, QCborValue::fromVariant(field));
    }
    return fields;
}
