/*
 * Turns the bytes of a fuzz step into a call on a host object. A table pairs each known interface
 * with its functions and, for each of these, a drawer that reads one value per parameter type from
 * the step. drawCall finds the object's entry and picks a row by the variant, or takes the rest of
 * the step as raw CBOR. checkFullyDrawn holds the same table against the object's own function
 * table, so that a function added there without a row here stops the fuzzer.
 */
#include "fuzz/host_calls.h"

#include "binder/init_service.h"
#include "binder/notification.h"
#include "binder/transfer_types.h"
#include "fuzz/fuzz_target.h"
#include "services/files/backup_storage_provider.h"
#include "services/files/blob_iterator.h"
#include "services/files/blob_storage_provider.h"
#include "services/files/flash_transfer_provider.h"
#include "services/files/flash_transfer_stream.h"
#include "services/files/fuse_file.h"
#include "services/files/shared_folder_iterator.h"
#include "services/files/shared_folder_provider.h"
#include "services/peripherals/agent_bridge.h"
#include "services/peripherals/camera_service.h"
#include "services/peripherals/clipboard_sync.h"
#include "services/peripherals/notification_sync.h"

#include <QCborMap>

namespace {

// Variants from 0x80 up go the raw way, with the low four bits as the function number: 0x83 sends
// function 3. Numbers that an interface lacks, 0 among them, can be sent only raw.
constexpr uint8_t kRawMark = 0x80;
constexpr uint8_t kRawFunctionMask = 0x0f;
// An exclusive bound, as the count is a remainder: a batch holds 0 to 3 notifications.
constexpr int kMaxBatch = 4;

using Known = QList<qint64>;

/// Parameter types that are drawn otherwise than their C++ type says.
struct KnownObject {};
struct DeviceStream {};

// Left without a general definition, so a new parameter type in the table needs a specialization
// of its own before it builds. All share one signature, though few use `objects`, so that
// drawArguments can expand over any of them.
template <typename T>
QCborValue draw(StepValues& values, const Known& objects);

template <>
QCborValue draw<bool>(StepValues& values, const Known&)
{
    return encodeValue(values.flag());
}
template <>
QCborValue draw<int>(StepValues& values, const Known&)
{
    // Takes as many bytes as a qint64 does and then narrows, so seeds write number() for both
    // types.
    return encodeValue(int(values.number()));
}
template <>
QCborValue draw<qint64>(StepValues& values, const Known&)
{
    return encodeValue(values.number());
}
template <>
QCborValue draw<QString>(StepValues& values, const Known&)
{
    return encodeValue(values.text());
}
template <>
QCborValue draw<QByteArray>(StepValues& values, const Known&)
{
    return encodeValue(values.blob());
}
template <>
QCborValue draw<StreamType>(StepValues& values, const Known&)
{
    return QCborArray{QLatin1String(StreamType::kWireName), values.text()};
}
template <>
QCborValue draw<FlashTransferFileChooserType>(StepValues& values, const Known&)
{
    return QCborArray{QLatin1String(FlashTransferFileChooserType::kWireName), values.text()};
}
template <>
QCborValue draw<KnownObject>(StepValues& values, const Known& objects)
{
    // The byte wraps round the list: with 8 objects, 10 names the one at index 2. The list must
    // not be empty, or the remainder divides by zero.
    return encodeValue(objects.value(values.byte() % objects.size()));
}
template <>
QCborValue draw<DeviceStream>(StepValues& values, const Known&)
{
    // A zero flag gives the descriptor of a real stream and takes no text, so the device id
    // follows the flag directly. Otherwise a drawn text stands in for the descriptor.
    const QString descriptor = values.flag() ? values.text() : IFlashTransferStream::kDescriptor;
    return QCborArray{QLatin1String(kReferenceWireName), deviceReference(descriptor, values.deviceId())};
}

Tarnix::Notification drawNotification(StepValues& values)
{
    // The order of these reads is the layout of the step's bytes. Moving one changes what the
    // existing seeds mean.
    Tarnix::Notification notification;
    notification.id = values.text();
    notification.groupKey = values.text();
    notification.sourceName = values.text();
    notification.postTime = values.number();
    notification.alertOnce = values.flag();
    notification.ongoing = values.flag();
    notification.category = values.text();
    notification.content.title = values.text();
    notification.content.text = values.text();
    return notification;
}

template <>
QCborValue draw<Tarnix::Notification>(StepValues& values, const Known&)
{
    return encodeValue(drawNotification(values));
}
template <>
QCborValue draw<Tarnix::Notifications>(StepValues& values, const Known&)
{
    QCborArray items;
    // The count is read once, ahead of the notifications: a byte of 2 gives two, a byte of 4 gives
    // none.
    for (int count = values.byte() % kMaxBatch; count > 0; --count)
        items.append(encodeFields(drawNotification(values)));
    return QCborArray{QLatin1String(Tarnix::Notifications::kWireName), QCborMap{{1, items}}};
}

using ArgumentDraw = QCborArray (*)(StepValues&, const Known&);

template <typename... Params>
QCborArray drawArguments(StepValues& values, const Known& objects)
{
    // A braced list is evaluated in order, so the bytes are read as the seeds wrote them.
    return QCborArray{draw<Params>(values, objects)...};
}

struct Row {
    int function;
    ArgumentDraw arguments;
};

// Row i must hold function i + 1, as the seeds send a function's number less one as the variant.
struct Interface {
    bool (*is)(const BinderHostObject&);
    std::vector<Row> rows;
};

// Also true for classes derived from T, so an object is known by the interface it implements.
template <typename T>
bool isA(const BinderHostObject& object)
{
    return dynamic_cast<const T*>(&object) != nullptr;
}

template <typename... Params>
constexpr ArgumentDraw with = &drawArguments<Params...>;
constexpr ArgumentDraw none = &drawArguments<>;
using S = QString;
using B = QByteArray;
using L = qint64;

// Built on first use and never changed after, so the pointers that interfaceOf returns into it
// stay valid.
const std::vector<Interface>& interfaces()
{
    static const std::vector<Interface> all{
        {isA<InitService>, {{1, with<KnownObject>}}},
        {isA<ISharedFolderProvider>,
         {{1, none},
          {2, with<S>},
          {3, with<S, S>},
          {4, with<S, S>},
          {5, with<S, S, S>},
          {6, with<S>},
          {7, with<S, S>},
          {8, with<S, S, S>},
          {9, with<S, S>},
          {10, with<S, S>}}},
        {isA<IFuseFile>,
         {{1, none}, {2, with<L, int>}, {3, with<L, B>}, {4, none}, {5, none}, {6, with<int>}}},
        {isA<ISharedFolderIterator>, {{1, none}, {2, none}, {3, none}}},
        {isA<IBackupStorageProvider>, {{1, none}, {2, with<S>}, {3, none}, {4, none}, {5, none}}},
        {isA<IBlobStorageProvider>,
         {{1, with<S, L, int>},
          {2, with<S>},
          {3, with<S>},
          {4, with<S, L, B>},
          {5, with<S>},
          {6, none},
          {7, with<S>}}},
        {isA<IBlobIterator>, {{1, none}, {2, none}, {3, none}}},
        {isA<IFlashTransferProvider>, {{1, none}, {2, none}, {3, none}}},
        {isA<IFlashTransferSession>,
         {{1, with<StreamType>},
          {2, none},
          {3, none},
          {4, with<FlashTransferFileChooserType>},
          {5, with<DeviceStream>}}},
        {isA<IFlashTransferStream>, {{1, with<int, B>}, {2, none}}},
        {isA<IClipboardCtrl>, {{1, with<bool>}, {2, with<bool>}, {3, with<S>}}},
        {isA<INotificationCtrl>,
         {{1, with<bool>},
          {2, with<bool>},
          {3, with<Tarnix::Notification>},
          {4, with<S>},
          {5, with<Tarnix::Notifications>}}},
        {isA<ICamCtrl>, {{1, none}, {2, with<int, S, int, int, int, int>}, {3, with<S>}}},
        {isA<ITarnvaneCallback>,
         {{1, with<int, S>}, {2, none}, {3, none}, {4, none}, {5, with<int>}, {6, none}}},
    };
    return all;
}

const Interface* interfaceOf(const BinderHostObject& object)
{
    const auto& all = interfaces();
    // The first match wins, so an interface derived from another one listed here would have to
    // stand before it.
    const auto found
        = std::find_if(all.begin(), all.end(), [&](const Interface& each) { return each.is(object); });
    return found == all.end() ? nullptr : &*found;
}

} // namespace

DrawnCall drawCall(const BinderHostObject* object, uint8_t variant, StepValues& values, const Known& objects)
{
    const Interface* known = object ? interfaceOf(*object) : nullptr;
    // An object that has gone or has no entry is called raw whatever the variant, since there are
    // no rows to pick from.
    if (!known || (variant & kRawMark)) {
        const QCborValue arguments = values.cbor();
        // The arguments of a call are an array, so any other value is wrapped as the single
        // element of one.
        return {variant & kRawFunctionMask,
                arguments.isArray() ? arguments.toArray() : QCborArray{arguments}};
    }
    // Each variant below 0x80 lands on a row: with three rows, variant 5 picks row 2, which is
    // function 3.
    const Row& row = known->rows[variant % known->rows.size()];
    return {row.function, row.arguments(values, objects)};
}

void checkFullyDrawn(const BinderHostObject& object, const Known& objects)
{
    const Interface* const known = interfaceOf(object);
    // Must come before the loops, which dereference `known`.
    check(known != nullptr, "every host object is known to the fuzzer");
    for (size_t row = 0; row < known->rows.size(); ++row)
        check(known->rows[row].function == int(row) + 1,
              "the rows of an interface are in the order of its functions");
    for (const BinderFunctionEntry& function : object.interfaceTable().functions) {
        const auto row = std::find_if(known->rows.begin(), known->rows.end(),
                                      [&](const Row& each) { return each.function == function.index(); });
        check(row != known->rows.end(), "every function of a host object is called");
        // Drawing from no bytes at all tests the types of the arguments rather than their values,
        // and needs each drawer to cope with a step that has run out. `objects` must still hold an
        // id, for the functions that take a known object.
        const DrawnNames names;
        StepValues nothing({}, names);
        check(function.checkArgs(row->arguments(nothing, objects)),
              "the arguments drawn for a function fit it");
    }
}
