#include "binder/interface_table.h"

#include "binder/vbinder.h"
#include "core/log_text.h"

#include <QDebug>

#include <algorithm>

bool BinderFunctionEntry::checkArgs(const QCborArray& arguments) const
{
    if (arguments.size() != std::ssize(m_paramTypes)) {
        qWarning() << "args different function args";
        return false;
    }

    qsizetype position = 0;
    for (const ParamType& expected : m_paramTypes) {
        const QCborValue argument = arguments[position++];
        const QString name = argument.toArray().at(0).toString();
        if (!argument.isNull() && name != expected.wireName && name != expected.hostName) {
            qWarning() << "argstypes different, from Name:" << logText(name)
                       << "true Name:" << expected.hostName;
            return false;
        }
    }
    return true;
}

std::optional<QCborArray> BinderFunctionEntry::dispatch(BinderHostObject& object,
                                                        const QCborArray& arguments) const
{
    const std::optional<QCborValue> result = m_dispatcher(object, arguments);
    if (!result || hasCallFailed())
        return std::nullopt;
    return result->toArray();
}

std::nullopt_t BinderFunctionEntry::refuseArguments()
{
    qWarning() << "invalid args";
    return std::nullopt;
}

bool BinderFunctionEntry::hasCallFailed()
{
    return VBinder::hasCallFailed();
}

const BinderFunctionEntry* InterfaceTable::find(qint64 index) const
{
    const auto entry = std::ranges::find(functions, index, &BinderFunctionEntry::index);
    return entry == functions.end() ? nullptr : &*entry;
}
