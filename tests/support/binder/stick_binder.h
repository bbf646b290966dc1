#pragma once

#include "binder/wire_types.h"
#include "support/stick/simulated_stick.h"

/// The host's reply to a call that the stick made.
struct HostReply {
    QCborMap map;

    bool ok() const { return map[1].isTrue(); }
    /// The value of the result. Throws when the call failed.
    QCborValue value() const;
};

/// An object of the host as the simulated stick sees it. The calls cross the USB link, and the
/// test's event loop runs while they wait.
///
///     StickBinder(stick, "sharedFolderService").call(2, "/photos").value()
class StickBinder {
public:
    /// The object that the host has handed to this service of the stick.
    StickBinder(const SimulatedStick& stick, const QString& service);
    StickBinder(const SimulatedStick& stick, qint64 objectId);

    /// An argument is a string literal, any type of a binder signature, or a ready pair as QCborValue.
    template <typename... Args>
    HostReply call(int function, const Args&... args) const
    {
        return send(function, pack(args...), false);
    }

    template <typename... Args>
    void callOneWay(int function, const Args&... args) const
    {
        send(function, pack(args...), true);
    }

    /// The object that a call returns. Throws when the call fails.
    template <typename... Args>
    StickBinder open(int function, const Args&... args) const
    {
        return objectIn(call(function, args...));
    }

    StickBinder objectIn(const HostReply& reply) const { return {*m_stick, reply.value()[2].toInteger()}; }
    /// Whether the stick holds an object for its service now.
    bool isHandedOver() const;
    void release() const;

private:
    static QCborValue encode(const char* text) { return encodeValue(QString(text)); }
    static QCborValue encode(const QCborValue& pair) { return pair; }
    static QCborValue encode(const auto& value) { return encodeValue(value); }

    template <typename... Args>
    static QCborArray pack(const Args&... args)
    {
        QCborArray packed;
        (packed.append(encode(args)), ...);
        return packed;
    }

    HostReply send(int function, const QCborArray& arguments, bool oneWay) const;

    const SimulatedStick* m_stick;
    QString m_object;
};
