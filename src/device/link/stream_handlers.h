#pragma once

#include "device/link/usb_cmd_handler.h"

class ConfigManager;

/// Keeps a read request with the stick for as long as the transfer flag is set.
class StreamCmdHandler : public UsbCmdHandler {
    Q_OBJECT

public:
    /// One request for a whole stream of answers, from the next request on. Any thread.
    void setContinuousRead(bool continuous) { m_continuous = continuous; }
    /// Holds the next request back, so that the stick has to wait for a consumer that is behind.
    void setReadPaused(bool paused);

protected:
    /// The pause keeps a stick that fails every read from being asked in a tight loop.
    StreamCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router, CmdRespType command,
                     std::chrono::milliseconds pauseAfterFailure = std::chrono::milliseconds(100));

    /// Passes on what a successful response holds; false if it is malformed.
    virtual bool deliver(const QSharedPointer<bytes>& response) = 0;
    /// Asking for the next answer before passing this one on lets the stick send it while this one is
    /// worked on, and holds this one back for as long as the request takes to write.
    virtual bool asksBeforeDelivering(const bytes& /*response*/) const { return true; }
    /// Where set, an answer larger than this has the next one asked for as soon as it begins to come. That
    /// keeps a line busy which would idle for a round trip after each answer; the stick has answered the
    /// read by then, so the next one replaces nothing.
    virtual std::optional<uint32_t> asksAsAnswersBeginAbove() const { return std::nullopt; }

private:
    void onTransferFlagChanged(bool started);
    void requestNext();
    void onResponse(const UsbResponse& response);

    const CmdRespType m_command;
    const std::chrono::milliseconds m_pauseAfterFailure;
    std::atomic_bool m_continuous = false;
    bool m_paused = false;
    QTimer m_retryTimer{this};
};

class ReadScreenCmdHandler : public StreamCmdHandler {
    Q_OBJECT

public:
    ReadScreenCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);

signals:
    /// The whole response. H.264 data runs from `offset` to the end; the flags word stands before it.
    void signalScreenFreamReady(QSharedPointer<bytes> frame, int offset);

private:
    bool deliver(const QSharedPointer<bytes>& response) override;
};

class GetScreenRotationCmdHandler : public StreamCmdHandler {
    Q_OBJECT

public:
    GetScreenRotationCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);

signals:
    void signalScreenRotation(int angle);

private:
    bool deliver(const QSharedPointer<bytes>& response) override;
};

class ReadAudioCmdHandler : public StreamCmdHandler {
    Q_OBJECT

public:
    /// Follows the sound switch of `config`; without one the sound is on.
    ReadAudioCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router,
                        ConfigManager* config);

public slots:
    /// As in the settings, true means that the sound is on.
    void setMuteState(bool soundOn) { m_soundOn = soundOn; }

signals:
    /// One AAC frame with its ADTS header, inside `msg`; `timestamp` is in microseconds.
    void signalAudioFrameReady(QSharedPointer<bytes> msg, int offset, int len, uint64_t timestamp);

private:
    bool deliver(const QSharedPointer<bytes>& response) override;

    std::atomic_bool m_soundOn = true;
};

class NetworkCmdHandler : public StreamCmdHandler {
    Q_OBJECT

public:
    NetworkCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);

signals:
    /// One IPv4 packet, never empty and always inside `msg`.
    void signalNetFrameReady(QSharedPointer<bytes> msg, int offset, int len);

private:
    bool deliver(const QSharedPointer<bytes>& response) override;
};
