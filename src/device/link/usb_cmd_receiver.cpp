#include "device/link/usb_cmd_receiver.h"

#include "device/link/response_assembler.h"

using namespace std::chrono_literals;

namespace {

/// How soon an idle receiver notices that it should stop.
constexpr auto kReadTimeout = 100ms;
constexpr auto kPauseAfterReadFailure = 50ms;
constexpr auto kPauseWhileCongested = 10ms;

constexpr auto kStatusInterval = 200ms;
constexpr auto kPauseAfterStatusFailure = 1000ms;

} // namespace

UsbReaderThread::UsbReaderThread(QSharedPointer<UsbIo> usbIo, const QString& name)
    : m_usbIo(std::move(usbIo))
{
    setObjectName(name);
}

void UsbReaderThread::setRunFlag(bool run)
{
    const QMutexLocker lock(&m_pauseMutex);
    m_runFlag = run;
    m_runFlagChanged.wakeAll();
}

void UsbReaderThread::startReading()
{
    if (isRunning())
        return;
    setRunFlag(true);
    start();
}

void UsbReaderThread::stopReading()
{
    setRunFlag(false);
    wait();
}

bool UsbReaderThread::shouldRun() const
{
    return m_runFlag && !m_usbIo->isInvalidated();
}

void UsbReaderThread::pause(std::chrono::milliseconds duration)
{
    const QMutexLocker lock(&m_pauseMutex);
    if (shouldRun())
        m_runFlagChanged.wait(&m_pauseMutex, QDeadlineTimer(duration));
}

UsbCmdReceiver::UsbCmdReceiver(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router)
    : UsbReaderThread(std::move(usbIo), "usb-responses")
    , m_assembler(std::make_unique<ResponseAssembler>(std::move(router)))
{
}

UsbCmdReceiver::~UsbCmdReceiver()
{
    stopReading();
}

void UsbCmdReceiver::registerRecvBuffer(CmdRespType type, size_t capacity)
{
    m_assembler->setCapacity(type, capacity);
}

void UsbCmdReceiver::run()
{
    UsbStatus previous = UsbStatus::Ok;
    while (shouldRun()) {
        if (m_assembler->isCongested()) {
            pause(kPauseWhileCongested);
            continue;
        }
        const UsbIo::ResponsePiece piece = m_usbIo->readResponse(m_assembler->room(), kReadTimeout);
        m_assembler->add(piece.size);

        const bool timedOut = piece.status == UsbStatus::TimedOut;
        const bool failed = piece.status != UsbStatus::Ok && !timedOut;
        // The empty packet that ends a transfer can be lost to a read that times out at that moment.
        if (piece.endsResponse || failed || (timedOut && m_assembler->isComplete()))
            m_assembler->finish();
        if (failed) {
            if (piece.status != previous)
                qWarning("Reading from the stick failed: %s", qPrintable(describe(piece.status)));
            pause(kPauseAfterReadFailure);
        }
        previous = piece.status;
    }
}

UsbCmdFlagDataReceiver::UsbCmdFlagDataReceiver(QSharedPointer<UsbIo> usbIo,
                                               const QSharedPointer<UsbCmdRouter>&)
    : UsbReaderThread(std::move(usbIo), "usb-status")
{
}

UsbCmdFlagDataReceiver::~UsbCmdFlagDataReceiver()
{
    stopReading();
}

void UsbCmdFlagDataReceiver::run()
{
    bool microphoneOn = false;
    const auto report = [&](bool on) {
        if (std::exchange(microphoneOn, on) != on)
            emit micStateChanged(on);
    };
    while (shouldRun()) {
        const std::optional<uint8_t> status = m_usbIo->readStatusByte(kStatusInterval);
        if (status)
            report(*status & UsbCommand::kStatusMicrophoneWanted);
        pause(status ? kStatusInterval : kPauseAfterStatusFailure);
    }
    report(false);
}
