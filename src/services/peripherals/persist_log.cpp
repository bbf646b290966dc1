#include "services/peripherals/persist_log.h"

namespace {

constexpr char kNoResult[] = "Server return error";
constexpr char kNoReference[] = "Unable to convert";

/// A result that should name a device object, as it came: "none" and nonsense mean different things here.
struct UncheckedReference {
    QCborValue value;
};

} // namespace

template <>
struct WireType<UncheckedReference> {
    static constexpr auto kName = kReferenceWireName;
    static std::optional<UncheckedReference> decode(const QCborValue& value, const BinderPtr&)
    {
        return UncheckedReference{value};
    }
};

QByteArray ICapturedPersistLogFile::read(int size) const
{
    const auto chunk = invokeRemote<QByteArray>(1, size);
    if (!chunk)
        throw std::runtime_error(kNoResult);
    return *chunk;
}

QSharedPointer<ICapturedPersistLogFile> ICapturedPersistLog::nextFile() const
{
    const auto reference = invokeRemote<UncheckedReference>(1);
    if (!reference || reference->value.isNull())
        return nullptr;
    if (!reference->value.isMap())
        throw std::runtime_error(kNoReference);
    const auto handle = decodeHandle(reference->value);
    return handle ? makeBinderObject<ICapturedPersistLogFile>(binder(), *handle) : nullptr;
}

QSharedPointer<ICapturedPersistLog> IPersistLogService::capture() const
{
    const auto reference = invokeRemote<UncheckedReference>(1);
    if (!reference)
        throw std::runtime_error(kNoResult);
    const auto handle = decodeHandle(reference->value);
    if (!handle)
        throw std::runtime_error(kNoReference);
    return makeBinderObject<ICapturedPersistLog>(binder(), *handle);
}
