#pragma once

#include "core/owning_thread.h"

#include <QSharedPointer>

#include <memory>
#include <optional>

class SlirpHandle;
class SlirpManager;

/// One session's stack, reachable through `handle` for exactly as long as this object lives.
/// Destruction closes every socket and forward.
class VirtualNetwork {
public:
    /// Runs the stack on a thread of its own, "net", which destruction joins.
    VirtualNetwork(std::unique_ptr<SlirpManager> stack, QSharedPointer<SlirpHandle> handle);
    /// Runs the stack on `thread`, which must run until this object is gone. Destruction waits for
    /// the stack to end there.
    VirtualNetwork(std::unique_ptr<SlirpManager> stack, QSharedPointer<SlirpHandle> handle, QThread* thread);
    ~VirtualNetwork();
    Q_DISABLE_COPY_MOVE(VirtualNetwork)

private:
    std::optional<OwningThread> m_ownThread;
    QThread* m_thread;
    QSharedPointer<SlirpHandle> m_handle;
    SlirpManager* m_stack;
};
