#pragma once

#include <QList>
#include <QVariant>

/// A value that the encoder reads field by field: a record (fields numbered from 1), a list
/// (items numbered from 0), or a host object, whose fields are its reference.
class BinderDataInterface {
public:
    virtual ~BinderDataInterface() = default;

    virtual int fieldCount() const = 0;
    /// Null for a field without a value. Throws std::out_of_range for an index that does not exist.
    virtual QVariant getField(int index) const = 0;
    virtual bool isList() const { return false; }

    void setFieldCount(int count) { m_storedFieldCount = count; }
    /// Ignored by everything that the device never sends as a map.
    virtual void setField(int /*index*/, const QVariant& /*value*/) {}

protected:
    BinderDataInterface() = default;
    BinderDataInterface(const BinderDataInterface&) = default;
    BinderDataInterface& operator=(const BinderDataInterface&) = default;

    int storedFieldCount() const { return m_storedFieldCount; }
    [[noreturn]] static void throwNoSuchField();

private:
    int m_storedFieldCount = 0;
};

/// A record sent by value. A subclass names its wire type in `kWireName` and lists its fields.
class BinderRecord : public BinderDataInterface {
public:
    int fieldCount() const override;
    QVariant getField(int index) const override;

protected:
    virtual QVariantList fields() const = 0;
};

/// A list of records sent by value. A subclass names its wire type in `kWireName`.
template <typename Item>
class BinderList : public BinderDataInterface {
public:
    QList<Item> items;

    bool isList() const override { return true; }
    int fieldCount() const override { return static_cast<int>(items.size()); }

    /// A `const BinderDataInterface*` that is valid while the list stays unchanged.
    QVariant getField(int index) const override
    {
        if (index < 0 || index >= items.size())
            throwNoSuchField();
        return QVariant::fromValue<const BinderDataInterface*>(&items[index]);
    }
};
