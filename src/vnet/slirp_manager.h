#pragma once

#include "core/bytes.h"
#include "vnet/reassembler.h"

#include <QObject>
#include <QSharedPointer>

#include <memory>
#include <vector>

class QTimer;
struct Slirp;

namespace platform {
class PollSet;
}

/// The user-mode TCP/IP stack that turns the device's IPv4 packets into host sockets, and back.
/// Single-threaded: it runs on the event loop of its thread. Other threads use a `SlirpHandle`.
/// Addresses are IPv4 in network byte order.
class SlirpManager : public QObject {
    Q_OBJECT

public:
    static constexpr int kForwardFailed = -1;

    /// `hostAddress` is the device's gateway and name server. Throws std::runtime_error without a stack.
    SlirpManager(quint32 network, quint32 guestAddress, quint32 netmask, quint32 hostAddress, int mtu,
                 QObject* parent = nullptr);
    ~SlirpManager() override;

    /// Forwards a TCP port of the host (0: any free one) to the device. Returns the port bound, or -1.
    int addHostForward(int guestPort, quint32 hostAddress, int hostPort);
    /// Returns 0, or -1 when there is no such forward.
    int removeHostForward(quint32 hostAddress, int hostPort);

public slots:
    /// One IPv4 packet from the device: `len` bytes of `msg` from `offset`.
    void inputPacket(QSharedPointer<bytes> msg, int offset, int len);

signals:
    /// One IPv4 packet for the device.
    void signalSendPacket(QSharedPointer<bytes> packet);
    /// The packets since the last such signal came from one pass of the stack, and may share a command.
    /// Emitted after each pass that sent any.
    void signalPassSent();

private:
    struct Callbacks;
    struct StackDeleter {
        void operator()(Slirp* stack) const;
    };

    void inputFrame(const bytes& frame);
    void endPass();
    void schedulePollPass();
    void runPollPass();
    void updatePollFds();
    int watchSocket(int descriptor, int slirpEvents);
    int adoptNewListener(const std::vector<int>& knownDescriptors);
    bool isConnectionWaiting() const;
    bool updateDescriptorShortage();

    const quint32 m_guestAddress;
    platform::PollSet* m_pollSet;
    QTimer* m_timer;
    bool m_passScheduled = false;
    bool m_sentInPass = false;
    bytes m_inputFrame;                 ///< reused for every packet
    std::vector<int> m_listeners;       ///< the forwards' listening sockets
    std::vector<int> m_listenerIndices; ///< their places in the poll set
    bool m_outOfDescriptors = false;
    Reassembler m_fragments;
    std::unique_ptr<Slirp, StackDeleter> m_stack;
};
