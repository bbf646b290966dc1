// The target plays a device on the simulated bus, and the host opens it as a session opens its device: its
// command channel with the receiver and the status poller, each stream's handler on its own thread asking
// for answers as it does in a session, and the microphone that the status byte switches. Each step is the
// device's answer to a read that the host has asked for, a transfer as it stands, a new status byte, or
// something the host does meanwhile: switch its streams, pause a read, send input or a packet.

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "device/link/usb_context.h"
#include "device/session/command_channel.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/session_census.h"
#include "fuzz/thread_census.h"
#include "media/mic_server.h"
#include "stick/port.h"

#include <QCoreApplication>
#include <QDir>

#include <poll.h>

#include <deque>
#include <map>
#include <thread>

using namespace std::chrono_literals;

namespace {

using enum CmdRespType;

constexpr size_t kMaxSteps = 32;
constexpr UsbId kStickId{0x1209, 0x7f01};
/// How long the device waits for the host to say all it has to say after a step.
constexpr auto kQuiet = 3ms;
constexpr auto kMostPerStep = 100ms;
/// The status poller reads every 200 ms; a loaded machine may take longer.
constexpr auto kStatusPatience = 5s;

constexpr std::array kStreams{ReadScreen, ReadRotation, ReadAudio, ReadNetwork};
/// What the host may send; anything else is a fault.
constexpr std::array kKnownCommands{ReadScreen, ReadRotation, ReadAudio,  ReadNetwork,  SendNetwork,
                                    Touch,      Key,          Microphone, SensorSwitch, SensorConfig,
                                    Battery,    Camera,       ReadBinder, SendBinder};

enum class Act : uint8_t { Answer, Raw, Status, Host, Count };
enum class HostAct : uint8_t {
    ScreenStreams,
    NetworkStreams,
    ContinuousReads,
    PauseScreen,
    Touch,
    Key,
    Rotation,
    NetworkPacket,
    Count
};

/// One read that the host has asked for and the device has not yet answered for the last time.
struct Read {
    uint32_t sequence;
    bool continuous;
};

/// The device's end of the bus, driven by the steps from this thread.
class Device {
public:
    Device()
        : m_port({kStickId.vendor, kStickId.product, 4, bus::Function::CommandChannel, "FUZZSTREAMS"},
                 [this](bus::Fd socket) { m_socket = std::move(socket); })
    {
        m_port.announce();
    }

    /// Opens it as a session does, and waits for the host to claim it.
    QSharedPointer<UsbIo> open()
    {
        const UsbLocation location{m_port.record().busNumber, m_port.record().address};
        for (const UsbDevice& device : UsbContext().findDevices({kStickId})) {
            if (device.location != location)
                continue;
            QSharedPointer<UsbIo> usbIo = UsbIo::open(device);
            for (const auto deadline = std::chrono::steady_clock::now() + 5s;
                 !m_socket && std::chrono::steady_clock::now() < deadline;)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            check(bool(m_socket), "the host claims the device");
            return usbIo;
        }
        check(false, "the device is on the bus");
        return nullptr;
    }

    void setStatus(uint8_t status) { m_port.record().statusByte = status; }

    /// Reads what the host sends until it falls silent.
    void listen()
    {
        const auto end = std::chrono::steady_clock::now() + kMostPerStep;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            pollfd readable{m_socket.get(), POLLIN, 0};
            if (::poll(&readable, 1, int(kQuiet.count())) <= 0)
                break;
            receive();
        }
    }

    /// The oldest read of a stream, or none.
    std::optional<Read> takeRead(CmdRespType command)
    {
        std::deque<Read>& reads = m_reads[command];
        if (reads.empty())
            return std::nullopt;
        const Read read = reads.front();
        if (!read.continuous)
            reads.pop_front();
        return read;
    }

    /// The sequence number of the last read of any stream, for a transfer that means to answer it.
    uint32_t lastSequence() const { return m_lastSequence; }

    void send(ByteView transfer)
    {
        if (bus::sendPiece(m_socket.get(), bus::Tag::Data, transfer) != bus::Io::Done)
            return;
        // A transfer of whole packets ends with an empty one.
        if (transfer.empty() || transfer.size() % kUsbPacketMultiple == 0)
            bus::sendPiece(m_socket.get(), bus::Tag::Data, {});
    }

private:
    void receive()
    {
        bus::Tag tag{};
        size_t size = 0;
        if (bus::receivePiece(m_socket.get(), tag, m_piece.data(), size) != bus::Io::Done)
            return;
        if (tag == bus::Tag::Reset) {
            m_transfer.clear();
            bus::sendPiece(m_socket.get(), bus::Tag::Reset, {});
            return;
        }
        m_transfer.insert(m_transfer.end(), m_piece.begin(), m_piece.begin() + ptrdiff_t(size));
        if (size % kUsbPacketMultiple != 0 || size == 0)
            takeRequest(std::exchange(m_transfer, {}));
    }

    void takeRequest(const bytes& transfer)
    {
        check(transfer.size() >= UsbCommand::kRequestHeaderSize, "a request has its header");
        ByteReader reader(transfer);
        const uint32_t sequence = reader.u32();
        const auto command = CmdRespType(reader.u32());
        const uint8_t answers = reader.u8();
        const uint32_t payloadSize = reader.u32();
        check(payloadSize == reader.remaining(), "a request is as long as its header says");
        check(std::ranges::find(kKnownCommands, command) != kKnownCommands.end(),
              "the host sends known commands");
        check(answers <= uint8_t(UsbCommand::Answers::Continuous), "a request asks for answers it can take");
        if (std::ranges::find(kStreams, command) == kStreams.end())
            return;
        m_reads[command].push_back({sequence, answers == uint8_t(UsbCommand::Answers::Continuous)});
        m_lastSequence = sequence;
    }

    Port m_port;
    bus::Fd m_socket;
    std::vector<uint8_t> m_piece = std::vector<uint8_t>(bus::kMaxPiece);
    bytes m_transfer;
    std::map<CmdRespType, std::deque<Read>> m_reads;
    uint32_t m_lastSequence = 0;
};

/// The host's side: what a session makes of a device in OS mode, up to where the streams leave the link.
class Session {
public:
    explicit Session(Device& device)
        : m_device(device)
        , m_channel(device.open(), nullptr)
    {
        // As the transfer worker connects them.
        QObject::connect(&m_channel.statusPoller, &UsbCmdFlagDataReceiver::micStateChanged, &m_microphone,
                         &MicServer::onMicStateChanged);
        QObject::connect(
            &m_channel.statusPoller, &UsbCmdFlagDataReceiver::micStateChanged, &m_channel.statusPoller,
            [this](bool on) { m_microphoneOn = on; }, Qt::DirectConnection);
        QObject::connect(&m_microphone, &MicServer::sigPacketReady, &m_channel.microphone,
                         &MICUsbCmdHandler::onRecvMicDataPacket);
        QObject::connect(
            m_channel.screen, &ReadScreenCmdHandler::signalScreenFreamReady, m_channel.screen,
            [](const QSharedPointer<bytes>& frame, int offset) {
                check(offset >= 0 && size_t(offset) <= frame->size(), "a frame lies in its answer");
            },
            Qt::DirectConnection);
        QObject::connect(
            m_channel.audio, &ReadAudioCmdHandler::signalAudioFrameReady, m_channel.audio,
            [](const QSharedPointer<bytes>& answer, int offset, int size, uint64_t) {
                check(offset >= 0 && size > 0 && size_t(offset) + size_t(size) <= answer->size(),
                      "a sound frame lies in its answer");
            },
            Qt::DirectConnection);

        m_channel.receiver.startReading();
        m_channel.statusPoller.startReading();
        setScreenStreams(true);
        setNetworkStreams(true);
        m_device.listen();
    }

    ~Session()
    {
        // As a session ends: the streams stop before the channel goes.
        setScreenStreams(false);
        setNetworkStreams(false);
        // The receiver stops at its next read, which an empty transfer ends at once.
        m_channel.receiver.setRunFlag(false);
        m_device.send({});
    }

    void act(const FuzzStep& step)
    {
        switch (Act(step.kind % uint8_t(Act::Count))) {
        case Act::Answer:
            answer(kStreams[step.variant % kStreams.size()], step.variant / kStreams.size(), step.data);
            break;
        case Act::Raw:
            sendRaw(step.data);
            break;
        case Act::Status:
            setStatus(step.variant);
            break;
        case Act::Host:
            host(HostAct(step.variant % uint8_t(HostAct::Count)), step.data);
            break;
        case Act::Count:
            break;
        }
        m_device.listen();
    }

private:
    /// A status of 0 is success; the others are the device's failures.
    void answer(CmdRespType stream, uint32_t status, ByteView payload)
    {
        const std::optional<Read> read = m_device.takeRead(stream);
        m_device.send(ByteWriter()
                          .u32(read ? read->sequence : m_device.lastSequence())
                          .u32(status)
                          .u32(uint32_t(payload.size()))
                          .append(payload)
                          .take());
    }

    /// No input could guess a sequence number, so the first word is an offset from the last one asked for.
    void sendRaw(ByteView data)
    {
        bytes transfer(data.begin(), data.end());
        if (transfer.size() >= sizeof(uint32_t))
            qToLittleEndian(m_device.lastSequence() + readUInt32LE(transfer, 0), transfer.data());
        m_device.send(transfer);
    }

    /// Waits for the poller to see a change of the microphone's bit, as it reads the byte only now and then.
    void setStatus(uint8_t status)
    {
        m_device.setStatus(status);
        const bool wanted = status & UsbCommand::kStatusMicrophoneWanted;
        for (const auto deadline = std::chrono::steady_clock::now() + kStatusPatience;
             m_microphoneOn != wanted && std::chrono::steady_clock::now() < deadline;)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        check(m_microphoneOn == wanted, "the microphone follows the status byte");
    }

    void host(HostAct act, ByteView data)
    {
        switch (act) {
        case HostAct::ScreenStreams:
            setScreenStreams(!m_screenStreams);
            break;
        case HostAct::NetworkStreams:
            setNetworkStreams(!m_networkStreams);
            break;
        case HostAct::ContinuousReads:
            m_channel.setContinuousReads(m_continuous = !m_continuous);
            break;
        case HostAct::PauseScreen:
            QMetaObject::invokeMethod(m_channel.screen,
                                      [screen = m_channel.screen, paused = m_screenPaused = !m_screenPaused] {
                                          screen->setReadPaused(paused);
                                      });
            break;
        case HostAct::Touch: {
            ByteReader reader(data);
            const auto coordinate = [&] { return reader.remaining() ? float(reader.u8()) / 255 : 0.5f; };
            m_channel.touch.onMouseEvent({.x = coordinate(), .y = coordinate(), .down = 1, .move = 0});
            break;
        }
        case HostAct::Key: {
            constexpr std::array<uint8_t, 8> kPressedTime{};
            m_channel.keys.KeyBoardEvent(data.empty() ? 30 : data[0], 1, kPressedTime.data());
            m_channel.keys.KeyBoardEvent(data.empty() ? 30 : data[0], 2, kPressedTime.data());
            break;
        }
        case HostAct::Rotation:
            m_channel.rotationReader()->setOsTransferStart(m_screenStreams);
            break;
        case HostAct::NetworkPacket:
            QMetaObject::invokeMethod(m_channel.networkOut,
                                      [out = m_channel.networkOut,
                                       packet = QSharedPointer<bytes>::create(data.begin(), data.end())] {
                                          out->onRecvNetworkPacket(packet);
                                      });
            break;
        case HostAct::Count:
            break;
        }
    }

    void setScreenStreams(bool started) { m_channel.setScreenStreams(m_screenStreams = started); }

    void setNetworkStreams(bool started) { m_channel.setNetworkStreams(m_networkStreams = started); }

    Device& m_device;
    MicServer m_microphone;
    CommandChannel m_channel;
    std::atomic_bool m_microphoneOn = false;
    bool m_screenStreams = false;
    bool m_networkStreams = false;
    bool m_continuous = false;
    bool m_screenPaused = false;
};

void run(ByteView input)
{
    // The bus is a folder, of this process's own.
    static const bool ready = qputenv("TARNIX_USB_BUS", QDir::temp().filePath("fuzz-usb-bus").toUtf8());
    Q_UNUSED(ready);

    SessionCensus census;
    const ThreadCensus threads;
    {
        Device device;
        {
            Session session(device);
            for (const FuzzStep& step : FuzzStep::split(input, kMaxSteps)) {
                session.act(step);
                census.checkMemory();
            }
        }
    }
    census.checkNothingOutlives();
    threads.checkNothingOutlives();
}

QByteArray step(Act act, uint8_t variant, ByteView data = {})
{
    return FuzzStep{.kind = uint8_t(act), .variant = variant, .data = data}.encoded();
}

uint8_t streamIndex(CmdRespType stream, uint8_t status = 0)
{
    return uint8_t(std::ranges::find(kStreams, stream) - kStreams.begin() + status * kStreams.size());
}

QByteArrayList seeds()
{
    const bytes packet = UsbCommand::sizedRecord(bytes(20, 0x45));
    const bytes screen = ByteWriter().u64(1).u32(2).append(bytes{0, 0, 0, 1, 0x67, 0x42}).take();
    const bytes sound = ByteWriter().u64(1).append(UsbCommand::sizedRecord(bytes(16, 0xFF))).take();
    return {
        step(Act::Answer, streamIndex(ReadScreen), screen) + step(Act::Answer, streamIndex(ReadAudio), sound)
            + step(Act::Answer, streamIndex(ReadNetwork), ByteWriter().append(packet).append(packet).take()),
        step(Act::Host, uint8_t(HostAct::Rotation))
            + step(Act::Answer, streamIndex(ReadRotation), UsbCommand::words({90}))
            + step(Act::Answer, streamIndex(ReadScreen, 1))
            + step(Act::Host, uint8_t(HostAct::ContinuousReads))
            + step(Act::Answer, streamIndex(ReadScreen), screen)
            + step(Act::Answer, streamIndex(ReadScreen), screen),
        step(Act::Status, UsbCommand::kStatusMicrophoneWanted)
            + step(Act::Host, uint8_t(HostAct::Touch), bytes{10, 20})
            + step(Act::Host, uint8_t(HostAct::Key), bytes{30}) + step(Act::Status, 0),
        step(Act::Host, uint8_t(HostAct::PauseScreen)) + step(Act::Host, uint8_t(HostAct::ScreenStreams))
            + step(Act::Host, uint8_t(HostAct::ScreenStreams))
            + step(Act::Host, uint8_t(HostAct::PauseScreen))
            + step(Act::Host, uint8_t(HostAct::NetworkPacket), bytes(28, 0x45)),
        step(Act::Raw, 0, ByteWriter().u32(0).u32(0).u32(4).u32(180).take()),
    };
}

} // namespace

const FuzzTarget kStreamRequests{"stream_requests", run, seeds};
