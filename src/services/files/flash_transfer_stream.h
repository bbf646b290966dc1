#pragma once

#include "binder/allowance.h"
#include "binder/binder_host_object.h"
#include "services/files/handle_parse_data.h"

#include <mutex>

/// The sink into which the device writes one record stream. A write is answered when its data is
/// with the file system. After a missing chunk or a disk error, every later write and the close fail.
class IFlashTransferStream : public BinderHostObject {
    Q_OBJECT

public:
    static constexpr auto kDescriptor = "3680e251794d2cfa0b371589e6c2407d192f8a35b604c7e912385d06f4a7b1c3";

    /// `share` counts it among the objects that the device has the host hold, for as long as it lives.
    IFlashTransferStream(QSharedPointer<VBinder> binder, platform::ConfinedFolder destination,
                         Allowance::Share share);

    enum class Ending {
        Whole,   ///< All of the stream is on the disk.
        Partial, ///< What has arrived is, but the device has not sent it all.
        Lost,    ///< Some of what has arrived may not have reached the disk.
    };

    /// Takes no more chunks, and stores those that have arrived on the disk.
    Ending finish();
    /// Takes no more chunks, and removes what the stream created. False when some of it stays.
    bool discard();

private:
    enum class State { Receiving, Failed, Closed };

    static const InterfaceTable kTable;

    void write(int sequence, const QByteArray& chunk);
    void doClose();

    std::mutex m_mutex; ///< Guards all below.
    State m_state = State::Receiving;
    qint64 m_expectedSequence = 0;
    HandleParseData m_handler;
    TarFileParser m_parser{m_handler};
    const Allowance::Share m_share;
};
