#pragma once

#include "binder/binder_data_interface.h"

#include <QCborValue>
#include <QDebug>
#include <QString>

#include <algorithm>
#include <array>

/// An enumeration that the device sends by name. `Values` has the enum `Value`, its names in
/// `kNames` and the type's `kWireName`. A name outside the table is kept, and has the value 0.
template <typename Values>
class NamedEnum : public BinderRecord, public Values {
public:
    using Value = typename Values::Value;

    NamedEnum()
        : NamedEnum(Value{})
    {
    }

    explicit NamedEnum(Value value)
        : NamedEnum(QLatin1String(Values::kNames[size_t(value) < Values::kNames.size() ? size_t(value) : 0]))
    {
    }

    explicit NamedEnum(QString name)
        : m_name(std::move(name))
    {
        const auto& names = Values::kNames;
        const auto known
            = std::ranges::find_if(names, [this](const char* text) { return m_name == QLatin1String(text); });
        m_value = known == names.end() ? Value{} : static_cast<Value>(known - names.begin());
    }

    static NamedEnum fromCbor(const QCborValue& name) { return NamedEnum(name.toString()); }

    Value value() const { return m_value; }
    const QString& name() const { return m_name; }

    bool operator==(const NamedEnum& other) const { return m_value == other.m_value; }
    bool operator<(const NamedEnum& other) const { return m_value < other.m_value; }
    friend QDebug operator<<(QDebug debug, const NamedEnum& named)
    {
        return debug << static_cast<int>(named.m_value);
    }

protected:
    QVariantList fields() const override { return {QString::fromLatin1(Values::kWireName), m_name}; }

private:
    QString m_name;
    Value m_value;
};
