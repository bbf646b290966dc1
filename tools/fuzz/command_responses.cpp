// Each step is one USB transfer, read in pieces and routed to the handler of the command that it answers.

#include "core/byte_writer.h"
#include "device/link/response_assembler.h"
#include "device/link/vbinder_cmd_handler.h"
#include "fuzz/fuzz_target.h"

namespace {

using enum CmdRespType;

// A step's kind, modulo the length of this list, picks the command: 7 gives 7 % 6 = 1,
// ReadRotation. Reordering or adding entries changes what saved inputs mean.
constexpr std::array kCommands{ReadScreen, ReadRotation, ReadAudio, ReadNetwork, ReadBinder, GetProtocol};
constexpr size_t kStreamCapacity = 8192;

/// Lets a handler be given a response without a stick to send the request to.
struct StreamDelivery : StreamCmdHandler {
    using StreamCmdHandler::deliver;
};

void checkFrame(const QSharedPointer<bytes>& response, int offset, int size)
{
    // The signs are checked before the casts, and the sum is made in `size_t`, so a huge offset
    // and size cannot wrap round as an `int`.
    check(offset >= int(UsbCommand::kResponseHeaderSize) && size >= 0
              && size_t(offset) + size_t(size) <= response->size(),
          "a frame lies inside its response");
}

// Joins the real assembler, router and handlers. A piece goes into the assembler, the router
// passes the finished response to the route of its command, and the function given to `listen`
// hands it to the handler, whose signals are checked.
class Host : public QObject {
public:
    Host()
    {
        listen(ReadScreen, m_screen);
        listen(ReadRotation, m_rotation);
        listen(ReadAudio, m_audio);
        listen(ReadNetwork, m_network);
        listen(ReadBinder, m_binder);
        // This command has no handler here; its response is only parsed and the result dropped.
        listen(GetProtocol, [](const auto& response) { UsbCommand::readVersions(*response); });

        // The signal carries no size, so only the start of the frame is checked.
        connect(&m_screen, &ReadScreenCmdHandler::signalScreenFreamReady, this,
                [](const QSharedPointer<bytes>& response, int offset) { checkFrame(response, offset, 0); });
        connect(&m_rotation, &GetScreenRotationCmdHandler::signalScreenRotation, this, [](int angle) {
            check(angle >= 0 && angle < 360 && angle % 90 == 0, "the picture turns by quarters");
        });
        connect(&m_audio, &ReadAudioCmdHandler::signalAudioFrameReady, this, checkFrame);
        connect(&m_network, &NetworkCmdHandler::signalNetFrameReady, this, checkFrame);
    }

    void receive(const FuzzStep& step)
    {
        // No input could guess the sequence number, so its own is an offset from the awaited one.
        bytes transfer(step.data.begin(), step.data.end());
        // Each step registers a request of its own, so there is a sequence number that its
        // response can match.
        const uint32_t awaited = m_router->registerRequest(kCommands[step.kind % kCommands.size()], false);
        // The first four bytes are added to the awaited number, wrapping at 32 bits: 0 makes a
        // matching response, 1 the number after it. A shorter transfer goes in as it is.
        if (transfer.size() >= sizeof awaited)
            qToLittleEndian(awaited + readUInt32LE(transfer, 0), transfer.data());

        // Variant 0 fills whatever room there is; any other value is the largest piece in bytes.
        // With 16, a transfer of 40 bytes arrives as 16, 16 and 8 if the room allows.
        const size_t pieceSize = step.variant == 0 ? transfer.size() : step.variant;
        for (ByteView left = transfer; !left.empty();) {
            const std::span<uint8_t> room = m_assembler.room();
            check(!room.empty() && room.size() % kUsbPacketMultiple == 0, "a read takes whole packets");
            // At least 1 while bytes are left, as the room was just found not to be empty, so the
            // loop ends.
            const size_t size = std::min({pieceSize, left.size(), room.size()});
            std::copy_n(left.begin(), size, room.begin());
            m_assembler.add(size);
            left = left.subspan(size);
        }
        // Marks the end of the transfer, also when it was empty and the loop never ran.
        m_assembler.finish();
    }

private:
    void listen(CmdRespType command, StreamCmdHandler& handler)
    {
        m_assembler.setCapacity(command, kStreamCapacity);
        // The member named through `StreamDelivery` still belongs to `StreamCmdHandler`, so the
        // pointer fits every handler without a cast.
        listen(command, std::bind_front(&StreamDelivery::deliver, &handler));
    }

    void listen(CmdRespType command, const std::function<void(const QSharedPointer<bytes>&)>& take)
    {
        const auto onResponse = [take](const UsbResponse& response) {
            // Failed responses stop here, so the length is promised only for those that succeeded.
            if (!response.succeeded())
                return;
            const auto header = UsbCommand::readHeader(*response.message);
            check(header && UsbCommand::kResponseHeaderSize + header->payloadSize == response.message->size(),
                  "a response is as long as its header says");
            take(response.message);
        };
        // Direct, as this target runs no event loop that could deliver a queued signal.
        connect(m_router->route(command), &UsbCmdRoute::responded, this, onResponse, Qt::DirectConnection);
    }

    // Declared before the assembler and the handlers because they are built with it, and members
    // are initialised in this order.
    const QSharedPointer<UsbCmdRouter> m_router = QSharedPointer<UsbCmdRouter>::create();
    ResponseAssembler m_assembler{m_router};
    ReadScreenCmdHandler m_screen{nullptr, m_router};
    GetScreenRotationCmdHandler m_rotation{nullptr, m_router};
    ReadAudioCmdHandler m_audio{nullptr, m_router, nullptr};
    NetworkCmdHandler m_network{nullptr, m_router};
    VBinderCmdHandler m_binder{nullptr, m_router};
};

void run(ByteView input)
{
    // One host serves all steps of an input, so a transfer can meet what an earlier one left
    // behind.
    Host host;
    for (const FuzzStep& step : FuzzStep::split(input))
        host.receive(step);
}

QByteArray answer(CmdRespType command, const bytes& payload)
{
    // The first word is 0, so `receive` turns it into the awaited number, and the third is the
    // payload size that `listen` checks. A payload of 20 bytes makes a transfer of 32, read in two
    // pieces of 16.
    const bytes response = ByteWriter().u32(0).u32(0).u32(uint32_t(payload.size())).append(payload).take();
    const auto kind = uint8_t(std::find(kCommands.begin(), kCommands.end(), command) - kCommands.begin());
    return FuzzStep{.kind = kind, .variant = 16, .data = response}.encoded();
}

QByteArrayList seeds()
{
    const bytes packet = UsbCommand::sizedRecord(bytes(20, 0x45));
    // This seed has two steps, so the rotation is read after the protocol by the same host.
    return {answer(GetProtocol, UsbCommand::words({2, 18})) + answer(ReadRotation, UsbCommand::words({90})),
            answer(ReadScreen, ByteWriter().u64(1).u32(1).zeros(40).take()),
            answer(ReadAudio, ByteWriter().u64(1).append(packet).u64(2).append(packet).take()),
            answer(ReadNetwork, ByteWriter().append(packet).append(packet).take()),
            answer(ReadBinder, packet)};
}

} // namespace

const FuzzTarget kCommandResponses{"command_responses", run, seeds};
