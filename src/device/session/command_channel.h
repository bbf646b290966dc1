#pragma once

#include "core/owning_thread.h"
#include "device/link/control_handlers.h"
#include "device/link/send_handlers.h"
#include "device/link/stream_handlers.h"
#include "device/link/usb_cmd_receiver.h"
#include "device/link/vbinder_cmd_handler.h"

/// The command channel of one stick in OS mode: the router, the two receivers, every handler, and the
/// threads of the handlers that stream. Created and used on the worker's thread, where the handlers
/// held by value live. The receivers start stopped. Destruction joins every thread and calls no
/// pending callback.
class CommandChannel {
public:
    CommandChannel(QSharedPointer<UsbIo> stick, ConfigManager* config);
    ~CommandChannel();
    Q_DISABLE_COPY_MOVE(CommandChannel)

    /// Starts or stops the screen, sound, input, camera, sensor and battery streams.
    void setScreenStreams(bool started);
    void setNetworkStreams(bool started);
    void setContinuousReads(bool continuous);
    /// The reader of the device's rotation, which only newer devices can answer. Created on first use.
    GetScreenRotationCmdHandler* rotationReader();

    void cancelScreenRequests();
    /// Issues a new binder read, as a reset of the stick's server forgets the old one.
    void restartBinderRead();
    /// Returns when the binder packets queued so far have been sent.
    void flushBinderPackets();
    /// The thread that reads the device's packets. The network stack runs there too, so that a packet
    /// reaches it without a further change of thread. Its acknowledgements leave from there too while the
    /// link is idle; its data from a thread of its own, which writes the one while the stack makes the next.
    QThread* networkThread() { return m_networkThread.thread(); }

    const QSharedPointer<UsbIo> usbIo;
    const QSharedPointer<UsbCmdRouter> router = QSharedPointer<UsbCmdRouter>::create();
    UsbCmdReceiver receiver{usbIo, router};
    UsbCmdFlagDataReceiver statusPoller{usbIo, router};

    GetProtocalCmdHandler protocol{usbIo, router};
    ResetServerCmdHandler resetServer{usbIo, router};
    ResetScreenParametersHandler screenParameters{usbIo, router};
    StartScreenCmdHandler startScreen{usbIo, router};
    TouchEventCmdHandler touch{usbIo, router};
    KeyEventCmdHandler keys{usbIo, router};
    MICUsbCmdHandler microphone{usbIo, router};
    SetVirtualNetHandler virtualNet{usbIo, router};
    SetNetworkMtuHandler networkMtu{usbIo, router};
    SetBatteryHandler battery{usbIo, router};
    SensorCmdHandler sensor{usbIo, router};

private:
    // They end in the opposite order.
    OwningThread m_binderThread{QStringLiteral("usb-binder")};
    OwningThread m_cameraThread{QStringLiteral("usb-camera")};
    OwningThread m_audioThread{QStringLiteral("usb-audio")};
    OwningThread m_screenThread{QStringLiteral("usb-screen")};
    OwningThread m_networkThread{QStringLiteral("usb-network")};
    OwningThread m_networkSendThread{QStringLiteral("usb-network-send")};
    GetScreenRotationCmdHandler* m_rotation = nullptr;

public:
    ReadScreenCmdHandler* const screen = m_screenThread.create<ReadScreenCmdHandler>(usbIo, router);
    ReadAudioCmdHandler* const audio;
    NetworkCmdHandler* const networkIn = m_networkThread.create<NetworkCmdHandler>(usbIo, router);
    NetworkCmdSendHandler* const networkOut
        = m_networkSendThread.create<NetworkCmdSendHandler>(usbIo, router);
    CameraCmdHandler* const camera = m_cameraThread.create<CameraCmdHandler>(usbIo, router);
    VBinderCmdHandler* const binder = m_binderThread.create<VBinderCmdHandler>(usbIo, router);
};
