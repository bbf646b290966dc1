#include "device/link/mass_storage.h"

#include "core/byte_reader.h"
#include "core/byte_writer.h"

#include <array>
#include <atomic>

using namespace std::chrono_literals;

namespace {

constexpr uint32_t kCommandSignature = 0x43425355; // "USBC"
constexpr uint32_t kStatusSignature = 0x53425355;  // "USBS"
constexpr size_t kCommandBlockRoom = 16;
constexpr size_t kStatusSize = 13;
constexpr uint8_t kResetRequest = 0xFF;
constexpr auto kResetTimeout = 500ms;

enum Verdict : uint8_t { Passed = 0, Failed = 1 };
enum Operation : uint8_t { RequestSense = 0x03, Inquiry = 0x12, SecurityIn = 0xA2, SecurityOut = 0xB5 };

constexpr uint8_t kVitalProductData = 0x01;
constexpr uint16_t kMaxPageSize = 255;
constexpr uint8_t kSenseSize = 18;
constexpr uint8_t kUnitAttention = 6;

/// The first of the protocol numbers that SCSI leaves to vendors. Provisional.
constexpr uint8_t kSecurityProtocol = 0xF0;
constexpr size_t kSecureMessageSize = 4096;

bytes securityBlock(Operation operation, size_t size)
{
    return ByteWriter(std::endian::big)
        .u8(operation)
        .u8(kSecurityProtocol)
        .zeros(4)
        .u32(uint32_t(size))
        .zeros(2)
        .take();
}

uint32_t nextTag()
{
    static std::atomic_uint32_t last = 0;
    return ++last;
}

} // namespace

MassStorage::MassStorage(UsbHandle& handle, UsbHandle::Timeout timeout)
    : m_handle(handle)
    , m_timeout(timeout)
{
}

std::optional<QString> MassStorage::readVendorPage(VendorPage page)
{
    ByteWriter block(std::endian::big);
    block.u8(Inquiry).u8(kVitalProductData).u8(uint8_t(page)).u16(kMaxPageSize).u8(0);
    const std::optional<bytes> data = execute({block.take(), Direction::In, bytes(kMaxPageSize)});
    if (!data)
        return std::nullopt;
    try {
        ByteReader reader(*data, std::endian::big);
        reader.skip(1);
        if (reader.u8() != uint8_t(page))
            return std::nullopt;
        const QByteArray padded = toByteArray(reader.take(reader.u16()));
        return QString::fromUtf8(padded.constData()).trimmed();
    } catch (const std::overflow_error&) {
        qWarning("Ignoring the malformed vendor page 0x%X of %zu bytes", unsigned(page), data->size());
        return std::nullopt;
    }
}

void MassStorage::securityProtocolOut(bytes message)
{
    executeOrThrow({securityBlock(SecurityOut, message.size()), Direction::Out, std::move(message)},
                   "SECURITY PROTOCOL OUT");
}

bytes MassStorage::securityProtocolIn()
{
    return executeOrThrow(
        {securityBlock(SecurityIn, kSecureMessageSize), Direction::In, bytes(kSecureMessageSize)},
        "SECURITY PROTOCOL IN");
}

bytes MassStorage::executeOrThrow(const Command& command, const char* name)
{
    // A device fails one command, without running it, to announce that it was powered on or reset.
    for (bool mayRepeat = true;; mayRepeat = false) {
        if (std::optional<bytes> data = execute(command))
            return std::move(*data);
        const uint8_t senseKey = readSenseKey();
        if (senseKey != kUnitAttention || !mayRepeat)
            throw UsbError(UsbStatus::Failed, QString("%1 failed with sense key %2").arg(name).arg(senseKey));
    }
}

std::optional<bytes> MassStorage::execute(Command command)
{
    try {
        const uint32_t tag = nextTag();
        sendCommand(command, tag);
        command.data.resize(moveData(command));
        return readVerdict(tag) ? std::optional(std::move(command.data)) : std::nullopt;
    } catch (const UsbError& error) {
        // Without a reset the stick would still be in the middle of this command at the next one.
        if (error.status() != UsbStatus::Gone)
            m_handle.resetInterface(kResetRequest, kResetTimeout);
        throw;
    }
}

void MassStorage::sendCommand(const Command& command, uint32_t tag)
{
    constexpr uint8_t kLogicalUnit = 0;
    ByteWriter wrapper;
    wrapper.u32(kCommandSignature).u32(tag).u32(uint32_t(command.data.size())).u8(uint8_t(command.direction));
    wrapper.u8(kLogicalUnit).u8(uint8_t(command.block.size()));
    wrapper.append(command.block).zeros(kCommandBlockRoom - command.block.size());
    throwIfFailed(m_handle.writeBulk(wrapper.take(), m_timeout).status, "send a storage command");
}

size_t MassStorage::moveData(Command& command)
{
    if (command.data.empty())
        return 0;
    const UsbTransfer transfer = command.direction == Direction::In
                                     ? m_handle.readBulk(command.data, m_timeout)
                                     : m_handle.writeBulk(command.data, m_timeout);
    // A stall is how a device cuts the data short. Its status follows as usual.
    if (transfer.status != UsbStatus::Stalled)
        throwIfFailed(transfer.status, "transfer a storage command's data");
    return transfer.size;
}

bool MassStorage::readVerdict(uint32_t tag)
{
    std::array<uint8_t, kStatusSize> wrapper{};
    UsbTransfer transfer = m_handle.readBulk(wrapper, m_timeout);
    if (transfer.status == UsbStatus::Stalled)
        transfer = m_handle.readBulk(wrapper, m_timeout);
    throwIfFailed(transfer.status, "read a storage command's status");

    ByteReader reader(wrapper);
    const bool belongsToCommand = reader.u32() == kStatusSignature && reader.u32() == tag;
    const uint8_t verdict = wrapper.back();
    if (transfer.size != kStatusSize || !belongsToCommand || verdict > Failed)
        throw UsbError(UsbStatus::Failed, QString("invalid storage status of %1 bytes").arg(transfer.size));
    return verdict == Passed;
}

uint8_t MassStorage::readSenseKey()
{
    constexpr size_t kSenseKeyOffset = 2;
    const std::optional<bytes> sense
        = execute({{RequestSense, 0, 0, 0, kSenseSize, 0}, Direction::In, bytes(kSenseSize)});
    return sense && sense->size() > kSenseKeyOffset ? (*sense)[kSenseKeyOffset] & 0x0F : 0;
}
