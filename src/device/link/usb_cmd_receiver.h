#pragma once

#include "device/link/usb_cmd_router.h"
#include "device/link/usb_io.h"

#include <QThread>
#include <QWaitCondition>

/// A thread that reads from the stick while its run flag is set, and until the stick is gone.
class UsbReaderThread : public QThread {
    Q_OBJECT

public:
    void setRunFlag(bool run);
    /// Sets the run flag and starts the thread, unless it is running.
    void startReading();
    /// Clears the run flag and waits for the thread, which every transfer's time-out keeps short.
    void stopReading();

protected:
    UsbReaderThread(QSharedPointer<UsbIo> usbIo, const QString& name);

    bool shouldRun() const;
    /// Returns early when the run flag is cleared.
    void pause(std::chrono::milliseconds duration);

    const QSharedPointer<UsbIo> m_usbIo;

private:
    std::atomic_bool m_runFlag = false;
    QMutex m_pauseMutex;
    QWaitCondition m_runFlagChanged;
};

class ResponseAssembler;

/// Reads the stick's responses, reassembles them and hands them to the router.
class UsbCmdReceiver : public UsbReaderThread {
    Q_OBJECT

public:
    UsbCmdReceiver(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);
    ~UsbCmdReceiver() override;

    /// The largest payload accepted for a command code. Call it while the thread is not running.
    void registerRecvBuffer(CmdRespType type, size_t capacity);
    void registerRecvBuffer(int code, size_t capacity) { registerRecvBuffer(CmdRespType(code), capacity); }

private:
    void run() override;

    std::unique_ptr<ResponseAssembler> m_assembler;
};

/// Polls the stick's status byte.
class UsbCmdFlagDataReceiver : public UsbReaderThread {
    Q_OBJECT

public:
    UsbCmdFlagDataReceiver(QSharedPointer<UsbIo> usbIo, const QSharedPointer<UsbCmdRouter>& router);
    ~UsbCmdFlagDataReceiver() override;

signals:
    /// Emitted on this thread for each change. The last word is always "off".
    void micStateChanged(bool on);

private:
    void run() override;
};
