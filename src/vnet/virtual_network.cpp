#include "vnet/virtual_network.h"

#include "vnet/slirp_handle.h"
#include "vnet/slirp_manager.h"

VirtualNetwork::VirtualNetwork(std::unique_ptr<SlirpManager> stack, QSharedPointer<SlirpHandle> handle)
    : m_handle(std::move(handle))
{
    m_handle->setStack(m_thread.adopt(std::move(stack)));
}

VirtualNetwork::~VirtualNetwork()
{
    m_handle->setStack(nullptr);
}
