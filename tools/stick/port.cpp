#include "port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr uint32_t kAddressesPerBus = 127;

void require(bool succeeded, const char* action)
{
    if (!succeeded)
        throw std::system_error(errno, std::generic_category(), action);
}

/// Counts the enumerations of all sticks on the bus, as the size of a file, so that each gets a new address.
uint32_t nextEnumeration()
{
    const bus::Fd counter(
        ::open((bus::folder() / "counter").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    require(::write(counter.get(), ".", 1) == 1, "cannot use the bus folder");
    return uint32_t(::lseek(counter.get(), 0, SEEK_CUR));
}

} // namespace

Port::Port(const Identity& identity, std::function<void(bus::Fd)> onClaimed)
    : m_enumeration(nextEnumeration())
    , m_listener(bus::listenAt(file(".socket"), SOCK_SEQPACKET | SOCK_NONBLOCK))
    , m_recordFile(::open(file(".new").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600))
{
    require(m_listener && ::flock(m_recordFile.get(), LOCK_EX) == 0
                && ::ftruncate(m_recordFile.get(), sizeof *m_record) == 0,
            "cannot join the bus");
    void* memory
        = ::mmap(nullptr, sizeof *m_record, PROT_READ | PROT_WRITE, MAP_SHARED, m_recordFile.get(), 0);
    require(memory != MAP_FAILED, "cannot map the device record");

    m_record = new (memory) bus::DeviceRecord{};
    m_record->vendorId = identity.vendorId;
    m_record->productId = identity.productId;
    m_record->busNumber = uint8_t(1 + m_enumeration / kAddressesPerBus);
    m_record->address = uint8_t(1 + m_enumeration % kAddressesPerBus);
    m_record->speed = identity.speed;
    m_record->function = identity.function;
    identity.serial.toStdString().copy(m_record->serial, sizeof m_record->serial - 1);

    m_claims.setSocket(m_listener.get());
    m_claims.setEnabled(true);
    QObject::connect(&m_claims, &QSocketNotifier::activated, &m_claims, [this, onClaimed] {
        if (bus::Fd socket{::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC)})
            onClaimed(std::move(socket));
    });
}

Port::~Port()
{
    m_record->present = false;
    ::unlink(file(".device").c_str());
    ::unlink(file(".socket").c_str());
    ::munmap(m_record, sizeof *m_record);
}

void Port::announce()
{
    m_record->present = true;
    std::filesystem::rename(file(".new"), file(".device"));
}

std::filesystem::path Port::file(const char* extension) const
{
    return bus::folder() / (std::to_string(m_enumeration) + extension);
}
