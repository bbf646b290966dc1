#pragma once

#include "device/link/send_queue.h"
#include "device/link/usb_cmd_handler.h"

// The handlers whose commands are never answered.

/// Sends records of one command through a bounded queue.
class QueuedCmdHandler : public UsbCmdHandler {
protected:
    QueuedCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router, CmdRespType command,
                     SendQueue::Limits limits);

    /// Drops the record unless the transfer flag is set.
    void sendDuringTransfer(bytes record);

    SendQueue m_queue;
};

class TouchEventCmdHandler : public QueuedCmdHandler {
    Q_OBJECT

public:
    TouchEventCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);

public slots:
    void onMouseEvent(UsbCommand::MousePoint point);
};

class KeyEventCmdHandler : public QueuedCmdHandler {
    Q_OBJECT

public:
    KeyEventCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);

public slots:
    /// `sendKeyState` is 1 for down and 2 for up; `pressedTime` points at 8 bytes.
    void KeyBoardEvent(int sendKey, char sendKeyState, const uint8_t* pressedTime);
};

class NetworkCmdSendHandler : public QueuedCmdHandler {
    Q_OBJECT

public:
    NetworkCmdSendHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);

    /// For the stack's thread: a small packet, such as an acknowledgement, waits for `sendHeld`; data goes
    /// to this handler's thread at once, so that the stack never stands still while it is written. Any
    /// thread.
    void holdPacket(QSharedPointer<bytes> netPacket);
    /// Sends the packets held so far in one command from the calling thread, where that costs no wait;
    /// otherwise they go from this handler's thread. Any thread.
    void sendHeld();

public slots:
    void onRecvNetworkPacket(QSharedPointer<bytes> netPacket);
};

class CameraCmdHandler : public QueuedCmdHandler {
    Q_OBJECT

public:
    CameraCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);

public slots:
    void onRecvH264Packet(int cid, quint64 timestamp, quint32 flag, const QByteArray& h264Data);
};

/// Needs no transfer flag: the stick itself switches the microphone, through its status byte.
class MICUsbCmdHandler : public QueuedCmdHandler {
    Q_OBJECT

public:
    MICUsbCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);

public slots:
    void onRecvMicDataPacket(QSharedPointer<const QByteArray> aacData, uint64_t timestamp, uint32_t flag);
};

/// Plays the stick's motion sensors, which are switched on while the transfer flag is set.
class SensorCmdHandler : public UsbCmdHandler {
public:
    /// Sends the default values.
    SensorCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);

    void setGravity(float x, float y, float z);
    void sendSensorConfig();

private:
    UsbCommand::SensorValues m_values;
};

/// Tells the stick the host's battery level, when the transfer starts and then once a minute.
class SetBatteryHandler : public UsbCmdHandler {
public:
    SetBatteryHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);

private:
    void onTransferFlagChanged(bool started);
    void sendBatteryLevel();

    QTimer m_timer{this};
};
