#pragma once

#include "device/link/usb_cmd_router.h"
#include "device/link/usb_io.h"

#include <QTimer>

/// Base of the command handlers: at most one pending request, its time-out and its callback.
/// Used on the thread it lives on, except where an operation says otherwise.
class UsbCmdHandler : public QObject {
    Q_OBJECT

public:
    /// Runs exactly once, on the handler's thread, unless the request is cancelled.
    using Completion = std::function<void(bool successful, const QString& reason)>;
    static constexpr std::chrono::milliseconds kResponseTimeout{3000};

    UsbCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router);
    ~UsbCmdHandler() override;

    /// The transfer flag, which starts and stops a handler's stream. Any thread.
    void setOsTransferStart(bool started);
    bool isOsTransferStart() const { return m_transferStarted; }

    bool isWaitingResp() const { return m_pending.has_value(); }
    /// Forgets the pending request without calling its callback.
    void cancelPendingRequest();
    void setResponseTimeout(std::chrono::milliseconds timeout) { m_responseTimer.setInterval(timeout); }

signals:
    void OsTransferStartChanged(bool started);
    void WaitingRespChanged(bool waiting);

protected:
    struct Request {
        CmdRespType command;
        bytes payload{};
        UsbCommand::Answers answers = UsbCommand::Answers::One;
        bool timed = true;
        std::function<void(const UsbResponse&)> onResponse{};
        std::function<void(const QString& reason)> onFailure{};
        /// Where set, runs once the stick has begun to answer, which ends the wait: the next request
        /// may go out while the rest of this answer comes, and `onResponse` still runs for it.
        std::function<void(uint32_t payloadSize)> onAnswerBegun{};
    };

    /// Sends a request that expects an answer. `onFailure` may run before this returns.
    void submit(Request request);
    /// A timed request whose answer only says yes or no.
    void command(CmdRespType code, bytes payload, const QString& invalidAnswerText, Completion completion);
    /// Sends a command that is never answered, and logs a failure. Any thread.
    bool post(CmdRespType code, std::span<const uint8_t> payload);
    /// As `post`, but sends nothing and answers nullopt while another thread uses the link.
    std::optional<bool> postUnlessBusy(CmdRespType code, std::span<const uint8_t> payload);

    bool isStickGone() const { return m_usbIo->isInvalidated(); }

private:
    struct Pending {
        uint32_t sequence;
        Request request;
    };

    /// The reason, if the packet could not be sent.
    std::optional<QString> write(const bytes& packet);
    /// Logs a failure to post, unless the stick is gone. Returns whether the command was sent.
    bool notePosted(CmdRespType code, const std::optional<QString>& failure) const;
    void onAnswerBegun(uint32_t sequence, uint32_t payloadSize);
    void onResponded(const UsbResponse& response);
    void onTimedOut(uint32_t sequence);

    const QSharedPointer<UsbIo> m_usbIo;
    const QSharedPointer<UsbCmdRouter> m_router;
    std::atomic_bool m_transferStarted = false;
    std::optional<Pending> m_pending;
    std::optional<Pending> m_arriving; ///< A request whose answer has begun to come.
    QTimer m_responseTimer{this};
};
