#pragma once

#include "binder/wire_types.h"

#include <functional>
#include <optional>
#include <vector>

/// One function that the device can call. Everything but its index follows from the type of the
/// member function, so a table row is just `{3, &IFuseFile::onWrite}`.
class BinderFunctionEntry {
public:
    template <typename Object, typename Result, typename... Params>
    BinderFunctionEntry(int index, Result (Object::*function)(Params...))
        : m_index(index)
    {
        registerFunction<Object, Result, std::remove_cvref_t<Params>...>(function);
    }

    template <typename Object, typename Result, typename... Params>
    BinderFunctionEntry(int index, Result (Object::*function)(Params...) const)
        : m_index(index)
    {
        registerFunction<Object, Result, std::remove_cvref_t<Params>...>(function);
    }

    int index() const { return m_index; }

    /// Whether the number and the type names of the arguments fit. Logs what does not.
    bool checkArgs(const QCborArray& arguments) const;

    /// Runs the function. Gives the typed pair of its result, or nothing when an argument does not
    /// convert or the function marked the call failed. Lets the function's exceptions through.
    std::optional<QCborArray> dispatch(BinderHostObject& object, const QCborArray& arguments) const;

private:
    struct ParamType {
        QLatin1String wireName;
        QLatin1String hostName;
    };
    using Dispatcher = std::function<std::optional<QCborValue>(BinderHostObject&, const QCborArray&)>;

    template <typename Object, typename Result, typename... Params>
    void registerFunction(auto function)
    {
        m_paramTypes = {{toWireTypeName<Params>(), QLatin1String(QMetaType::fromType<Params>().name())}...};
        m_dispatcher
            = [function](BinderHostObject& base, const QCborArray& arguments) -> std::optional<QCborValue> {
            auto& object = dynamic_cast<Object&>(base);
            auto values = extractArgs<Params...>(arguments, object.binder());
            if (!values)
                return refuseArguments();

            const auto run
                = [&] { return std::apply(std::bind_front(function, &object), std::move(*values)); };
            if constexpr (std::is_void_v<Result>) {
                run();
                return QCborArray{QLatin1String(kUnitWireName), QCborMap()};
            } else {
                const Result result = run();
                return hasCallFailed() ? std::nullopt : std::optional(encodeValue(result));
            }
        };
    }

    static std::nullopt_t refuseArguments();
    static bool hasCallFailed();

    int m_index;
    std::vector<ParamType> m_paramTypes;
    Dispatcher m_dispatcher;
};

/// The third field of a reference: a number fixed for each interface, which older devices do not expect.
struct ReferenceRevision {
    int number;
    int sinceBusinessVersion = 0;
};

enum class CallOrder {
    Concurrent, ///< Calls on one object may overlap and overtake each other.
    Arrival,    ///< They run one at a time, in the order in which the device sent them.
};

/// All that the binder knows about an interface that the host implements. Each such class keeps
/// one as a constant, which every endpoint shares.
struct InterfaceTable {
    const char* descriptor = "";
    std::optional<ReferenceRevision> revision = std::nullopt;
    CallOrder order = CallOrder::Concurrent;
    std::vector<BinderFunctionEntry> functions;

    const BinderFunctionEntry* find(qint64 index) const;
};
