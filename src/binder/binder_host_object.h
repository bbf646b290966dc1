#pragma once

#include "binder/binder_data_interface.h"
#include "binder/binder_interface.h"
#include "binder/interface_table.h"

#include <memory>

class CallSequence;

/// An object of the host that the device calls. Its functions run on the endpoint's pool, so it
/// guards its own state. A function fails by VBinder::setCallFailed() or by throwing.
///
///     const InterfaceTable IClock::kTable{
///         .descriptor = "com.example.IClock",
///         .functions = {{1, &IClock::now}, {2, &IClock::setAlarm}},
///     };
class BinderHostObject : public BinderInterface, public BinderDataInterface {
    Q_OBJECT

public:
    ~BinderHostObject() override;

    const InterfaceTable& interfaceTable() const { return m_table; }

    /// Gives the object a fresh id if the device has released its present one.
    void ensureRegistered();

    /// Returns when the calls that have arrived for this object have run, if its table asks for
    /// CallOrder::Arrival. Not for use inside those calls.
    void finishQueuedCalls();

    int fieldCount() const override { return storedFieldCount(); }
    QVariant getField(int index) const override;

protected:
    /// Without an id of its own the object draws one when makeBinderObject() registers it.
    BinderHostObject(QSharedPointer<VBinder> binder, const InterfaceTable& table,
                     qint64 objectId = kNoObjectId);

private:
    friend class ObjectRegistry;
    template <typename T, typename... Args>
    friend QSharedPointer<T> makeBinderObject(Args&&... args);

    void publish(const QSharedPointer<BinderHostObject>& self);

    const InterfaceTable& m_table;
    const std::shared_ptr<CallSequence> m_sequence; ///< Null when calls are concurrent.
    QWeakPointer<BinderHostObject> m_self;
};
