#pragma once

#include "binder/binder_host_object.h"
#include "binder/binder_proxy.h"
#include "binder/child_objects.h"
#include "binder/vbinder.h"

class DeviceStream : public BinderProxy {
public:
    static constexpr auto kDescriptor = "test.IStream";
    using BinderProxy::BinderProxy;
};

/// A host object with a function of each shape, and one whose body the test supplies.
class Probe : public BinderHostObject {
public:
    enum Function { Run = 1, Describe, Adopt, MakeChild, ReturnNoObject };

    explicit Probe(QSharedPointer<VBinder> binder, CallOrder order = CallOrder::Concurrent)
        : BinderHostObject(binder, order == CallOrder::Arrival ? kOrderedTable : kTable)
        , children(binder)
    {
    }

    ~Probe() override
    {
        if (onDestroyed)
            onDestroyed();
    }

    std::function<void(int)> onRun;
    std::function<void()> onDestroyed;
    std::atomic<int> calls = 0;
    ChildObjects children;
    QWeakPointer<Probe> lastChild;

private:
    int run(int number, const QByteArray& /*ballast*/)
    {
        ++calls;
        if (onRun)
            onRun(number);
        return number;
    }

    QString describe(int small, qint64 large, const QString& text, bool flag, double real)
    {
        ++calls;
        return QStringLiteral("%1 %2 '%3' %4 %5").arg(small).arg(large).arg(text).arg(flag).arg(real);
    }

    qint64 adopt(const QSharedPointer<DeviceStream>& stream) const
    {
        return stream ? stream->objectId() : -1;
    }
    QSharedPointer<Probe> returnNoObject() { return nullptr; }

    QSharedPointer<Probe> makeChild()
    {
        const auto child = children.create<Probe>();
        lastChild = child;
        return child;
    }

    static const InterfaceTable kTable;
    static const InterfaceTable kOrderedTable;
};

inline const InterfaceTable Probe::kTable{
    .descriptor = "test.IProbe",
    .functions = {{Run, &Probe::run},
                  {Describe, &Probe::describe},
                  {Adopt, &Probe::adopt},
                  {MakeChild, &Probe::makeChild},
                  {ReturnNoObject, &Probe::returnNoObject}},
};

inline const InterfaceTable Probe::kOrderedTable{.order = CallOrder::Arrival,
                                                 .functions = {{Run, &Probe::run}}};

inline QCborArray runArguments(int number, const QByteArray& ballast = {})
{
    return {QCborArray{"java.lang.Integer", number}, QCborArray{"[B", ballast}};
}
