#include "device/link/usb_command.h"

#include "core/byte_reader.h"
#include "core/byte_writer.h"

namespace UsbCommand {
namespace {

constexpr size_t kMaxRequestPayload = 64 * 1024 * 1024;
constexpr uint8_t kAccelerometerAndGyroscope = 0x03;

enum class TouchAction : uint8_t { Down = 1, Move = 2, Up = 3 };

/// Runs `read` over the payload, which it must use up exactly.
template <typename Read>
auto readPayload(const bytes& response, Read read) -> std::optional<std::invoke_result_t<Read, ByteReader&>>
{
    try {
        ByteReader reader(response);
        reader.skip(kResponseHeaderSize);
        auto value = read(reader);
        return reader.atEnd() ? std::optional(std::move(value)) : std::nullopt;
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

std::optional<std::vector<Frame>> readFrames(const bytes& response, bool timestamped)
{
    return readPayload(response, [timestamped](ByteReader& reader) {
        std::vector<Frame> frames;
        while (!reader.atEnd()) {
            const uint64_t timestamp = timestamped ? reader.u64() : 0;
            const size_t size = reader.take(reader.u32()).size();
            if (size > 0)
                frames.push_back({int(reader.position() - size), int(size), timestamp});
        }
        return frames;
    });
}

} // namespace

bytes request(uint32_t sequence, CmdRespType command, Answers answers, std::span<const uint8_t> payload)
{
    if (payload.size() > kMaxRequestPayload)
        return {};
    ByteWriter packet;
    packet.reserve(kRequestHeaderSize + payload.size());
    packet.u32(sequence).u32(uint32_t(command)).u8(uint8_t(answers)).u32(uint32_t(payload.size()));
    return packet.append(payload).take();
}

bytes words(std::initializer_list<uint32_t> values)
{
    ByteWriter payload;
    for (const uint32_t value : values)
        payload.u32(value);
    return payload.take();
}

bytes sizedRecord(std::span<const uint8_t> packet)
{
    return ByteWriter()
        .reserve(kSizeFieldBytes + packet.size())
        .u32(uint32_t(packet.size()))
        .append(packet)
        .take();
}

bytes touchRecord(const MousePoint& point, uint64_t timestampMs)
{
    constexpr uint8_t kFinger = 0;
    const TouchAction action = point.down   ? TouchAction::Down
                               : point.move ? TouchAction::Move
                                            : TouchAction::Up;
    return ByteWriter().u64(timestampMs).f32(point.x).f32(point.y).u8(uint8_t(action)).u8(kFinger).take();
}

bytes keyRecord(int key, char action, std::span<const uint8_t, 8> timestamp)
{
    return ByteWriter().i32(key).u8(uint8_t(action)).append(timestamp).take();
}

bytes sensorRecord(const SensorValues& values)
{
    ByteWriter record;
    record.u8(kAccelerometerAndGyroscope);
    for (const auto& [x, y, z] : {values.acceleration, values.rotationRate})
        record.f32(x).f32(y).f32(z);
    return record.take();
}

bytes batteryRecord(int percent, bool onMains)
{
    return {uint8_t(percent), onMains};
}

bytes microphoneRecord(uint64_t timestamp, uint32_t flag, std::span<const uint8_t> aac)
{
    return ByteWriter().u64(timestamp).u32(flag).u32(uint32_t(aac.size())).append(aac).take();
}

bool isMicrophoneConfiguration(const bytes& record)
{
    constexpr size_t kFlagOffset = sizeof(uint64_t); // after the timestamp
    if (record.size() < kFlagOffset + sizeof(uint32_t))
        return false;
    ByteReader reader(record);
    reader.skip(kFlagOffset);
    return reader.u32() == kMicrophoneConfiguration;
}

bytes cameraRecord(int cameraId, uint64_t timestamp, uint32_t flag, std::span<const uint8_t> h264)
{
    return ByteWriter().i32(cameraId).u64(timestamp).u32(flag).append(h264).take();
}

std::optional<ResponseHeader> readHeader(std::span<const uint8_t> response)
{
    if (response.size() < kResponseHeaderSize)
        return std::nullopt;
    ByteReader reader(response);
    return ResponseHeader{.sequence = reader.u32(), .status = reader.u32(), .payloadSize = reader.u32()};
}

std::optional<Versions> readVersions(const bytes& response)
{
    return readPayload(response, [](ByteReader& reader) {
        return Versions{.protocol = reader.u32(), .business = reader.u32()};
    });
}

std::optional<int> readRotation(const bytes& response)
{
    const std::optional<int> angle = readPayload(response, [](ByteReader& reader) { return reader.i32(); });
    return angle == 0 || angle == 90 || angle == 180 || angle == 270 ? angle : std::nullopt;
}

std::optional<std::vector<Frame>> readAudioFrames(const bytes& response)
{
    return readFrames(response, true);
}

std::optional<std::vector<Frame>> readNetworkPackets(const bytes& response)
{
    return readFrames(response, false);
}

} // namespace UsbCommand
