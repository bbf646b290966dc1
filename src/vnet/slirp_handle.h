#pragma once

#include <QMutex>
#include <QObject>

#include <functional>

class SlirpManager;

/// How other threads reach the network stack of a device. The handle outlives the stacks, of which
/// each session has a new one: while there is none, and when it ends under a call, the answer is -1.
///
/// Thread-safe. A call waits for the stack's thread, which therefore never makes one, and for the stack's
/// answer, which comes within `SlirpManager::kReplyTimeout` or ends the stack.
/// Host addresses are IPv4 in host byte order.
class SlirpHandle : public QObject {
    Q_OBJECT

public:
    static constexpr quint32 kLoopback = 0x7F000001;
    static constexpr quint32 kAllAddresses = 0;

    bool isReady() const;

    /// Returns the host port bound, or -1, also for a number that is no port.
    int addHostForwardBlocking(int guestPort, quint32 hostAddress, int hostPort);
    int addHostForwardAnyPortBlocking(int guestPort, quint32 hostAddress);
    /// Returns 0, or -1 when there is no such forward.
    int removeHostForwardBlocking(quint32 hostAddress, int hostPort);

signals:
    /// A new stack runs, without any forward. Emitted on the thread that started it.
    void stackStarted();

private:
    friend class VirtualNetwork;

    void setStack(SlirpManager* stack);
    using Done = std::function<void(int)>;
    int callStack(std::function<void(SlirpManager&, Done)> operation);

    mutable QMutex m_mutex; ///< guards m_stack
    SlirpManager* m_stack = nullptr;
};
