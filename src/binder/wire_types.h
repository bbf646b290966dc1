#pragma once

#include "binder/binder_data_interface.h"
#include "binder/binder_interface.h"

#include <QCborArray>
#include <QCborValue>
#include <QMetaType>

#include <concepts>
#include <optional>
#include <stdexcept>
#include <tuple>

// How a C++ type crosses the wire. Every argument and result travels as the pair [type name, value].

class BinderProxy;

/// Specialised for each type that may appear in a binder signature, with `kName`, and `encode`
/// and `decode` for the directions in which it travels. `decode` gives nothing for a bad value.
template <typename T>
struct WireType;

constexpr auto kUnitWireName = "kotlin.Unit";
constexpr auto kReferenceWireName = "com.varnel.vorda.vbinder.IInterface";

/// Nothing unless the value is a number that fits; a fraction is cut off.
std::optional<qint64> decodeInteger(const QCborValue& value);
/// The id in a reference to a device object. Nothing for a null handle.
std::optional<qint64> decodeHandle(const QCborValue& reference);
QString decodeDescriptor(const QCborValue& reference);
QCborValue encodeFields(const BinderDataInterface& data);

using BinderPtr = QSharedPointer<VBinder>;

template <typename T>
struct PlainWireType {
    static QCborValue encode(const T& value) { return value; }
};

template <>
struct WireType<bool> : PlainWireType<bool> {
    static constexpr auto kName = "java.lang.Boolean";
    static std::optional<bool> decode(const QCborValue& value, const BinderPtr&) { return value.toBool(); }
};

template <>
struct WireType<int> : PlainWireType<int> {
    static constexpr auto kName = "java.lang.Integer";
    static std::optional<int> decode(const QCborValue& value, const BinderPtr&);
};

/// Only qint64 is a Long. On Linux int64_t is another type, and is meant not to compile.
template <>
struct WireType<qint64> : PlainWireType<qint64> {
    static constexpr auto kName = "java.lang.Long";
    static std::optional<qint64> decode(const QCborValue& value, const BinderPtr&)
    {
        return decodeInteger(value);
    }
};

template <>
struct WireType<double> : PlainWireType<double> {
    static constexpr auto kName = "java.lang.Doubel"; // the device's spelling
    static std::optional<double> decode(const QCborValue& value, const BinderPtr&)
    {
        return value.toDouble();
    }
};

template <>
struct WireType<QString> : PlainWireType<QString> {
    static constexpr auto kName = "java.lang.String";
    static std::optional<QString> decode(const QCborValue& value, const BinderPtr&)
    {
        return value.toString();
    }
};

template <>
struct WireType<QByteArray> : PlainWireType<QByteArray> {
    static constexpr auto kName = "[B";
    static std::optional<QByteArray> decode(const QCborValue& value, const BinderPtr&)
    {
        return value.toByteArray();
    }
};

/// A record or list. One that the device sends has a static `fromCbor`.
template <std::derived_from<BinderDataInterface> T>
struct WireType<T> {
    static constexpr auto kName = T::kWireName;
    static QCborValue encode(const T& record) { return encodeFields(record); }
    static std::optional<T> decode(const QCborValue& value, const BinderPtr&) { return T::fromCbor(value); }
};

/// A host object that the host hands over as an argument.
template <std::derived_from<BinderHostObject> T>
struct WireType<T*> {
    static constexpr auto kName = kReferenceWireName;
    static QCborValue encode(const T* object) { return encodeFields(*object); }
};

/// A host object that a host function returns.
template <std::derived_from<BinderHostObject> T>
struct WireType<QSharedPointer<T>> {
    static constexpr auto kName = kReferenceWireName;
    static QCborValue encode(const QSharedPointer<T>& object)
    {
        if (!object)
            throw std::runtime_error("no object to return");
        return encodeFields(*object);
    }
};

/// A device object, which arrives as a new proxy. A proxy class that is a parameter of a host
/// function names its interface in `kDescriptor`, and a reference to any other is refused.
template <std::derived_from<BinderProxy> T>
struct WireType<QSharedPointer<T>> {
    static constexpr auto kName = kReferenceWireName;
    static std::optional<QSharedPointer<T>> decode(const QCborValue& reference, const BinderPtr& binder)
    {
        if constexpr (requires { T::kDescriptor; }) {
            if (decodeDescriptor(reference) != QLatin1String(T::kDescriptor))
                return std::nullopt;
        }
        const std::optional<qint64> handle = decodeHandle(reference);
        return handle ? std::optional(makeBinderObject<T>(binder, *handle)) : std::nullopt;
    }
};

template <typename T>
QLatin1String toWireTypeName()
{
    return QLatin1String(WireType<T>::kName);
}

/// The typed pair of a value. No object is a bare null, without a pair around it.
template <typename T>
QCborValue encodeValue(const T& value)
{
    if constexpr (std::is_pointer_v<T>) {
        if (!value)
            return nullptr;
    }
    return QCborArray{toWireTypeName<T>(), WireType<T>::encode(value)};
}

/// The value in a typed pair whose name has been checked. A bare null is the type's default.
template <typename T>
std::optional<T> decodeValue(const QCborValue& pair, const BinderPtr& binder)
{
    return pair.isNull() ? T{} : WireType<T>::decode(pair[1], binder);
}

template <typename... Args>
QCborArray packArgs(const Args&... args)
{
    QCborArray packed;
    (packed.append(encodeValue(args)), ...);
    return packed;
}

/// Nothing unless there is one argument for each parameter and all of them convert.
template <typename... Params>
std::optional<std::tuple<Params...>> extractArgs(const QCborArray& arguments, const BinderPtr& binder)
{
    if (arguments.size() != sizeof...(Params))
        return std::nullopt;

    qsizetype next = 0;
    [[maybe_unused]] const auto extract = [&]<typename T>(T& value) {
        std::optional<T> decoded = decodeValue<T>(arguments[next++], binder);
        if (decoded)
            value = std::move(*decoded);
        return decoded.has_value();
    };
    std::tuple<Params...> values;
    if (!std::apply([&](auto&... each) { return (extract(each) && ...); }, values))
        return std::nullopt;
    return values;
}
