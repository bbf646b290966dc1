/*
 * Finds devices as files in the bus folder and reports their coming and going. attach() maps a
 * record, and the context keeps those it knows in m_known. handleEvents() sleeps on inotify and an
 * eventfd, then readChanges() turns file events into hotplug callbacks. Callbacks run on the
 * thread that handles events, with m_mutex held.
 */
#include "libusb/objects.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <unistd.h>

libusb_device* libusb_device::attach(const std::filesystem::path& recordPath)
{
    if (recordPath.extension() != ".device")
        return nullptr;
    const bus::Fd file(::open(recordPath.c_str(), O_RDONLY | O_CLOEXEC));
    // Getting a shared lock proves that nobody holds an exclusive one, so the stick behind this
    // record is dead. The lock goes again when `file` closes on return.
    const bool leftByDeadStick = file && ::flock(file.get(), LOCK_SH | LOCK_NB) == 0;
    if (!file || leftByDeadStick)
        return nullptr;
    // The mapping outlives the descriptor. As it is shared, later changes to the record show up
    // here without another read.
    void* record = ::mmap(nullptr, sizeof(bus::DeviceRecord), PROT_READ, MAP_SHARED, file.get(), 0);
    if (record == MAP_FAILED)
        return nullptr;
    return new libusb_device{static_cast<const bus::DeviceRecord*>(record),
                             std::filesystem::path(recordPath).replace_extension(".socket")};
}

libusb_device::~libusb_device()
{
    ::munmap(const_cast<bus::DeviceRecord*>(record), sizeof *record);
}

libusb_context::libusb_context()
    : m_changes(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    , m_interruption(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // A stick that is killed deletes nothing, but the kernel closes its record.
    ::inotify_add_watch(m_changes.get(), m_folder.c_str(), IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE);
    // The watch is set before the folder is listed, so a device that appears in between is not
    // missed.
    for (DevicePtr& device : attachedDevices()) {
        const auto name = device->socketPath.stem();
        m_known[name] = std::move(device);
    }
}

std::vector<DevicePtr> libusb_context::attachedDevices() const
{
    std::vector<DevicePtr> devices;
    // A folder that cannot be opened gives an empty list.
    std::error_code ignored;
    for (const auto& file : std::filesystem::directory_iterator(m_folder, ignored)) {
        if (DevicePtr device{libusb_device::attach(file.path())})
            devices.push_back(std::move(device));
    }
    return devices;
}

int libusb_context::addCallback(int events, int vendorId, int productId, libusb_hotplug_callback_fn function,
                                void* data)
{
    const std::lock_guard lock(m_mutex);
    m_callbacks[++m_lastHandle] = {events, vendorId, productId, function, data};
    return m_lastHandle;
}

void libusb_context::removeCallback(int handle)
{
    // readChanges() holds the same lock while it calls back, so once this returns the callback is
    // not running and will not run again. For the same reason a callback must not add or remove
    // callbacks.
    const std::lock_guard lock(m_mutex);
    m_callbacks.erase(handle);
}

void libusb_context::handleEvents(int timeoutMs)
{
    pollfd watched[] = {{m_changes.get(), POLLIN, 0}, {m_interruption.get(), POLLIN, 0}};
    ::poll(watched, 2, timeoutMs);
    // Reading sets the counter back to zero, so several interruptions end one wait. One that came
    // before the poll still counts.
    eventfd_t interruptions = 0;
    ::eventfd_read(m_interruption.get(), &interruptions);
    // After a time-out this is harmless: the descriptor does not block, and a failed read gives
    // -1, which skips the loop.
    readChanges();
}

void libusb_context::interrupt() const
{
    ::eventfd_write(m_interruption.get(), 1);
}

void libusb_context::readChanges()
{
    const std::lock_guard lock(m_mutex);
    alignas(inotify_event) char buffer[4096];
    const ssize_t size = ::read(m_changes.get(), buffer, sizeof buffer);
    for (ssize_t offset = 0; offset < size;) {
        const auto* change = reinterpret_cast<const inotify_event*>(buffer + offset);
        // Events differ in length: a fixed header is followed by `len` bytes of name, which
        // include padding.
        offset += ssize_t(sizeof *change + change->len);
        const std::filesystem::path name = change->len ? change->name : "";
        if (name.extension() != ".device")
            continue;
        if (change->mask & IN_MOVED_TO) {
            if (DevicePtr device{libusb_device::attach(m_folder / name)}) {
                notify(device.get(), LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
                // The map takes the device only after the callbacks; until then `device` keeps it
                // alive.
                m_known[name.stem()] = std::move(device);
            }
        } else if (const auto left = m_known.extract(name.stem())) {
            // extract() makes sure that a departure is reported once, though closing and deleting
            // a record give two events. `left` keeps the device valid during the callbacks; one
            // that needs it longer has to take a reference.
            notify(left.mapped().get(), LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
        }
    }
}

void libusb_context::notify(libusb_device* device, libusb_hotplug_event event)
{
    const auto matches
        = [](int wanted, int id) { return wanted == LIBUSB_HOTPLUG_MATCH_ANY || wanted == id; };
    for (const auto& [handle, callback] : m_callbacks) {
        if ((callback.events & event) && matches(callback.vendorId, device->record->vendorId)
            && matches(callback.productId, device->record->productId))
            callback.function(this, device, event, callback.data);
    }
}
