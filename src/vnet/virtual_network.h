#pragma once

#include "core/owning_thread.h"

#include <QSharedPointer>

#include <memory>

class SlirpHandle;
class SlirpManager;

/// One session's stack running on its thread "net", reachable through `handle` for exactly as long
/// as this object lives. Destruction closes every socket and forward, and joins the thread.
class VirtualNetwork {
public:
    VirtualNetwork(std::unique_ptr<SlirpManager> stack, QSharedPointer<SlirpHandle> handle);
    ~VirtualNetwork();
    Q_DISABLE_COPY_MOVE(VirtualNetwork)

private:
    OwningThread m_thread{QStringLiteral("net")};
    QSharedPointer<SlirpHandle> m_handle;
};
