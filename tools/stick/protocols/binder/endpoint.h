#pragma once

#include "call.h"
#include "values.h"

#include <QObject>

#include <functional>
#include <map>

class Stick;
class Stream;

namespace binder {

class Endpoint;

/// One function of an object of the stick.
struct Function {
    /// The wire type names; a call with any others is recorded as the host's error.
    QStringList parameters;
    /// Gets the bare values (null for "no object") and gives a pair such as `unit()`, or an empty
    /// array for "no value". An exception fails the call.
    std::function<QCborValue(const QCborArray& values)> run;
};

/// The functions of an object, by index.
using Object = std::map<int, Function>;

/// An object that the host has handed over or returned.
class HostObject {
public:
    HostObject(Endpoint& endpoint, qint64 id);
    /// Throws unless `reference` is one to an object of that interface.
    HostObject(Endpoint& endpoint, const QCborValue& reference, const QString& descriptor);

    template <typename... Args>
    Call call(int function, const Args&... args) const
    {
        QCborArray arguments;
        (arguments.append(typed(args)), ...);
        return send(function, arguments);
    }

    void release() const;

private:
    Call send(int function, const QCborArray& arguments) const;

    Endpoint* m_endpoint;
    qint64 m_id;
};

/// The stick's end of the binder, with its bootstrap object and its service manager.
class Endpoint : public QObject {
    Q_OBJECT

public:
    explicit Endpoint(Stick& stick);
    ~Endpoint() override;

    void addService(const QString& name, Object service);
    /// Returns its id. It lives until it is removed or the server is reset.
    qint64 addObject(Object object);
    void removeObject(qint64 id) { m_objects.erase(id); }

    /// A function whose first argument is a host object of that interface, or none, to be kept
    /// under `name`. Any further arguments are only recorded.
    Function keepHostObject(const QString& name, const QString& descriptor,
                            const QStringList& furtherParameters = {});
    /// Throws when the host has handed over none.
    HostObject hostObject(const QString& name) { return {*this, hostObjectId(name)}; }

    Call call(qint64 objectId, int function, const QCborArray& arguments);
    void callOneWay(qint64 objectId, int function, const QCborArray& arguments);

signals:
    /// The server was reset or the stick pulled: host objects are forgotten, and open calls have failed.
    void wasReset();

private:
    struct Entry {
        Object functions;
        QString service; ///< Empty for an object that is none.
    };

    void onRecords(const QByteArray& records);
    void onPacket(QByteArrayView packet);
    QCborMap execute(const QCborMap& request);
    QCborArray checkedValues(const Function& function, const QCborArray& arguments);
    QCborValue findService(const QString& name) const;
    qint64 hostObjectId(const QString& name) const;
    void send(const QByteArray& header, const QCborMap& body);
    void reset();
    Job callByControl(QJsonObject arguments, ControlServer::Reply reply);

    Stick& m_stick;
    Stream& m_toHost;
    std::map<qint64, Entry> m_objects;
    std::map<QString, qint64> m_hostObjects;
    std::map<qint64, Call> m_calls;
    qint64 m_nextObjectId;
    qint64 m_nextCallId = 1;
};

} // namespace binder
