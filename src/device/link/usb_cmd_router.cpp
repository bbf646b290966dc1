#include "device/link/usb_cmd_router.h"

#include <QRandomGenerator>

#include <atomic>

UsbCmdRouter::UsbCmdRouter() = default;
UsbCmdRouter::~UsbCmdRouter() = default;

uint32_t UsbCmdRouter::nextSequence()
{
    // A random start, as the stick may still hold answers for the previous run of this program.
    static std::atomic_uint32_t last = QRandomGenerator::global()->generate();
    return ++last;
}

const UsbCmdRoute* UsbCmdRouter::route(CmdRespType type)
{
    const QMutexLocker lock(&m_mutex);
    const auto [route, isNew] = m_routes.try_emplace(type);
    if (isNew)
        route->second.moveToThread(nullptr);
    return &route->second;
}

uint32_t UsbCmdRouter::registerRequest(CmdRespType type, bool continuous, bool announced)
{
    const uint32_t sequence = nextSequence();
    const QMutexLocker lock(&m_mutex);
    m_registrations.insert(sequence, {type, continuous, announced});
    return sequence;
}

void UsbCmdRouter::unregisterRequest(uint32_t sequence)
{
    const QMutexLocker lock(&m_mutex);
    m_registrations.remove(sequence);
}

void UsbCmdRouter::clearRegistrations()
{
    const QMutexLocker lock(&m_mutex);
    m_registrations.clear();
}

void UsbCmdRouter::clearContinuousRegistrations()
{
    const QMutexLocker lock(&m_mutex);
    m_registrations.removeIf(
        [](const decltype(m_registrations)::iterator& entry) { return entry->continuous; });
}

std::optional<CmdRespType> UsbCmdRouter::registeredType(uint32_t sequence) const
{
    const QMutexLocker lock(&m_mutex);
    const auto registration = m_registrations.constFind(sequence);
    return registration == m_registrations.cend() ? std::nullopt : std::optional(registration->type);
}

void UsbCmdRouter::announce(const UsbCommand::ResponseHeader& header)
{
    QMutexLocker lock(&m_mutex);
    const auto registration = m_registrations.constFind(header.sequence);
    if (registration == m_registrations.cend() || !registration->announced)
        return;
    const auto route = m_routes.find(registration->type);
    lock.unlock();
    if (route != m_routes.end())
        emit route->second.began(header.sequence, header.payloadSize);
}

bool UsbCmdRouter::dispatch(const UsbResponse& response)
{
    QMutexLocker lock(&m_mutex);
    const auto registration = m_registrations.constFind(response.sequence);
    if (registration == m_registrations.cend())
        return false;
    const auto route = m_routes.find(registration->type);
    if (!registration->continuous)
        m_registrations.erase(registration);
    if (route == m_routes.end())
        return false;
    lock.unlock();
    emit route->second.responded(response);
    return true;
}
