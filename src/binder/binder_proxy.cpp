#include "binder/binder_proxy.h"

#include "binder/vbinder.h"
#include "core/log_text.h"

#include <QDebug>

namespace {

void logFailure(const char* reason)
{
    qWarning() << "invoke device funciton failed:" << reason;
}

} // namespace

BinderProxy::BinderProxy(QSharedPointer<VBinder> binder, qint64 handle)
    : BinderInterface(std::move(binder), handle)
{
}

std::optional<QCborArray> BinderProxy::callForResult(int functionIndex, const QCborArray& arguments) const
{
    const QCborMap reply = call(objectId(), functionIndex, arguments);
    if (reply[binder_key::Succeeded].toBool())
        return reply[binder_key::Result].toArray();

    qCritical() << "The device's" << metaObject()->className() << "failed function" << functionIndex
                << (reply.isEmpty() ? "or gave no answer" : "");
    return std::nullopt;
}

void BinderProxy::post(int functionIndex, const QCborArray& arguments) const
{
    binder()->sendCall(objectId(), functionIndex, arguments);
}

bool BinderProxy::hasWireType(const QCborArray& pair, QLatin1String expected)
{
    const QString actual = pair.at(0).toString();
    if (actual == expected)
        return true;

    qInfo() << "expected type:" << expected << "actual type:" << logText(actual);
    logFailure("returns type does not match");
    return false;
}
