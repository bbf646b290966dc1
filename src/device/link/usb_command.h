#pragma once

#include "core/bytes.h"

#include <QByteArray>
#include <QMetaType>

#include <array>
#include <optional>
#include <span>

/// The command codes. A response is routed under the code of its request, but for `SecurityReply`.
enum class CmdRespType {
    SecurityReply = -2,
    GetProtocol = 0,
    StartScreen = 2,
    StopScreen = 3,
    Touch = 4,
    ReadScreen = 5,
    ReadAudio = 6,
    ReadNetwork = 8,
    SendNetwork = 9,
    ResetServer = 10,
    SensorSwitch = 12,
    SensorConfig = 13,
    Microphone = 14,
    Security = 15,
    SendBinder = 17,
    ReadBinder = 18,
    ScreenResolution = 23,
    NetworkMtu = 24,
    Battery = 27,
    Key = 29,
    Camera = 30,
    ScreenDensity = 33,
    VirtualNet = 34,
    ReadRotation = 35,
};

/// Every byte layout of the command channel, as docs/protocol.md describes them.
namespace UsbCommand {

constexpr size_t kRequestHeaderSize = 13;
constexpr size_t kResponseHeaderSize = 12;
/// What `sizedRecord` puts before a packet.
constexpr size_t kSizeFieldBytes = 4;
/// Where the H.264 data begins in a screen response.
constexpr size_t kScreenDataOffset = 24;
constexpr uint8_t kStatusMicrophoneWanted = 0x10;
/// The flag of a microphone record that holds the codec configuration, which begins each capture.
constexpr uint32_t kMicrophoneConfiguration = 2;

/// The flag byte of a request: how many responses it asks for.
enum class Answers : uint8_t { One = 0, None = 1, Continuous = 2 };

struct ResponseHeader {
    uint32_t sequence = 0;
    uint32_t status = 0; ///< Not 0 on failure.
    uint32_t payloadSize = 0;
};

/// One pointer event. 0 to 1 spans the picture; with neither flag set the touch ends.
struct MousePoint {
    float x = 0;
    float y = 0;
    uint8_t down = 0;
    uint8_t move = 0;
};

struct SensorValues {
    std::array<float, 3> acceleration{0, 9.8f, 0}; ///< In m/s²; upright by default.
    std::array<float, 3> rotationRate{};           ///< In rad/s.
};

struct Versions {
    uint32_t protocol = 0;
    uint32_t business = 0;
};

/// One audio frame or network packet inside a response, counted from the start of its header.
struct Frame {
    int offset = 0;
    int size = 0;
    uint64_t timestamp = 0;
};

/// Empty if the payload is too large for one request.
bytes request(uint32_t sequence, CmdRespType command, Answers answers, std::span<const uint8_t> payload);

bytes words(std::initializer_list<uint32_t> values);
bytes sizedRecord(std::span<const uint8_t> packet);
bytes touchRecord(const MousePoint& point, uint64_t timestampMs);
bytes keyRecord(int key, char action, std::span<const uint8_t, 8> timestamp);
bytes sensorRecord(const SensorValues& values);
bytes batteryRecord(int percent, bool onMains);
bytes microphoneRecord(uint64_t timestamp, uint32_t flag, std::span<const uint8_t> aac);
bool isMicrophoneConfiguration(const bytes& record);
bytes cameraRecord(int cameraId, uint64_t timestamp, uint32_t flag, std::span<const uint8_t> h264);

/// These take a whole response, header included, and give nothing for a malformed one.
std::optional<ResponseHeader> readHeader(std::span<const uint8_t> response);
std::optional<Versions> readVersions(const bytes& response);
std::optional<int> readRotation(const bytes& response);
std::optional<std::vector<Frame>> readAudioFrames(const bytes& response);
std::optional<std::vector<Frame>> readNetworkPackets(const bytes& response);

} // namespace UsbCommand

Q_DECLARE_METATYPE(UsbCommand::MousePoint)
