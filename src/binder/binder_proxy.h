#pragma once

#include "binder/binder_interface.h"
#include "binder/wire_types.h"

#include <optional>

/// Stands for one object of the device. A subclass has one line for each function:
///
///     QString getModel() const { return invokeRemote<QString>(2).value_or(QString()); }
///
/// The types of the C++ arguments decide the types on the wire. A null host object is sent as
/// "none". Every failure is logged here, and none throws. Usable from any thread that may call().
class BinderProxy : public BinderInterface {
    Q_OBJECT

public:
    BinderProxy(QSharedPointer<VBinder> binder, qint64 handle);

protected:
    /// Calls a function without result and waits. False when it failed or was not answered.
    template <typename... Args>
    bool invokeRemoteVoid(int functionIndex, const Args&... args) const
    {
        return callForResult(functionIndex, packArgs(args...)).has_value();
    }

    /// Calls a function and waits. Nothing when it failed, was not answered or returned no value.
    /// A device object is returned as `QSharedPointer<SomeProxy>`.
    template <typename Result, typename... Args>
    std::optional<Result> invokeRemote(int functionIndex, const Args&... args) const
    {
        const std::optional<QCborArray> pair = callForResult(functionIndex, packArgs(args...));
        if (!pair || pair->isEmpty() || !hasWireType(*pair, toWireTypeName<Result>()))
            return std::nullopt;
        return decodeValue<Result>(*pair, binder());
    }

    /// Calls a function without waiting for the reply.
    template <typename... Args>
    void postRemote(int functionIndex, const Args&... args) const
    {
        post(functionIndex, packArgs(args...));
    }

private:
    std::optional<QCborArray> callForResult(int functionIndex, const QCborArray& arguments) const;
    void post(int functionIndex, const QCborArray& arguments) const;
    static bool hasWireType(const QCborArray& pair, QLatin1String expected);
};
