#pragma once

#include "binder/binder_host_object.h"
#include "services/files/transfer_choice.h"

#include <memory>
#include <mutex>
#include <optional>

class DeviceTransferStream;
class IFlashTransferStream;
class TransferSender;

/// One file transfer: the user's choice, then a stream in one direction, then a close or a cancel.
class IFlashTransferSession : public BinderHostObject {
    Q_OBJECT

public:
    enum class Mode { Receive, Send };

    IFlashTransferSession(QSharedPointer<VBinder> binder, TransferChooser chooser, Mode mode);
    ~IFlashTransferSession() override;

    /// Ends the transfer and any wait for the user, keeping what has arrived. False when that is
    /// not the whole of it, or not all on the disk.
    bool close();
    /// The folder that the user chose for the files that the device sends, if any.
    QString receivingFolder();

private:
    enum class Sending {
        Stop,   ///< at once
        Finish, ///< once the device has answered the chunks that are out, if the stream is whole
    };

    static const InterfaceTable kTable;

    bool end(Sending sending);
    QSharedPointer<IFlashTransferStream> exportStream(const StreamType& type);
    void cancel();
    void doClose();
    QString launchFileChooser(const FlashTransferFileChooserType& type);
    qint64 importStream(const QSharedPointer<DeviceTransferStream>& stream);
    void startSending(quint64 import);

    bool isOpenFor(Mode mode) const { return m_mode == mode && !m_ended.stop_requested(); }

    const TransferChooser m_chooser;
    const Mode m_mode;
    std::stop_source m_ended;
    const std::stop_callback<std::function<void()>> m_endWithEndpoint;
    std::mutex m_chooserMutex; ///< Held while the user is asked.

    std::mutex m_mutex; ///< Guards all below.
    /// Held as well while m_chosenPaths changes, so that it alone can be read without waiting for m_mutex,
    /// which a stream's sync or the walk of a large folder may hold.
    std::mutex m_choiceMutex;
    QStringList m_chosenPaths;
    /// Only the last takes chunks; a cancel removes the files of all.
    QList<QSharedPointer<IFlashTransferStream>> m_streams;
    bool m_lostEarlierStream = false; ///< Some of a stream that the device gave up did not reach the disk.
    std::unique_ptr<TransferSender> m_sender;
    quint64 m_imports = 0; ///< The `importStream` calls that made a sender, so that each starts only its own.
    std::optional<bool> m_outcome; ///< Once it has ended: whether all of the transfer reached its end.
};
