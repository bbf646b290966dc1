#pragma once

#include <QCborArray>
#include <QCborMap>

/// Arguments and results in their wire form, the pair [type name, value].
namespace binder {

namespace type {
constexpr auto kBoolean = "java.lang.Boolean";
constexpr auto kInteger = "java.lang.Integer";
constexpr auto kLong = "java.lang.Long";
constexpr auto kString = "java.lang.String";
constexpr auto kBytes = "[B";
constexpr auto kUnit = "kotlin.Unit";
constexpr auto kInterface = "com.varnel.vorda.vbinder.IInterface";
} // namespace type

inline QCborValue pair(const char* typeName, const QCborValue& value)
{
    return QCborArray{typeName, value};
}

inline QCborValue typed(bool value)
{
    return pair(type::kBoolean, value);
}
inline QCborValue typed(int value)
{
    return pair(type::kInteger, value);
}
inline QCborValue typed(qint64 value)
{
    return pair(type::kLong, value);
}
inline QCborValue typed(const QString& value)
{
    return pair(type::kString, value);
}
inline QCborValue typed(const char* value)
{
    return pair(type::kString, value);
}
inline QCborValue typed(const QByteArray& value)
{
    return pair(type::kBytes, value);
}
/// What is a pair already.
inline QCborValue typed(const QCborValue& pair)
{
    return pair;
}

inline QCborValue unit()
{
    return pair(type::kUnit, QCborMap());
}

inline QCborValue reference(const QString& descriptor, qint64 objectId)
{
    return pair(type::kInterface, QCborMap{{1, descriptor}, {2, objectId}});
}

} // namespace binder
