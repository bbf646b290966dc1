// The functions of libusb that Tarnix calls, answered from the simulated bus.

#include "libusb/objects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr uint8_t kBulkOut = 0x01;
constexpr uint8_t kBulkIn = 0x81;
constexpr uint8_t kInterruptIn = 0x82;
// The device descriptor and the string request must agree on this index; 0 would mean that there
// is no serial number.
constexpr uint8_t kSerialIndex = 3;
constexpr uint8_t kMassStorageReset = 0xFF;

/// Everything that one configuration descriptor points at.
struct Configuration : libusb_config_descriptor {
    // The descriptor points into its own object, so a copy would still point into the first one.
    // It has to stay where it was allocated until libusb_free_config_descriptor() deletes it.
    explicit Configuration(const bus::DeviceRecord& record)
        : libusb_config_descriptor{}
    {
        bNumInterfaces = 1;
        interface = &m_interface;
        m_setting.endpoint = m_endpoints;
        m_setting.bInterfaceClass = LIBUSB_CLASS_VENDOR_SPEC;
        // Such a device still shows its one interface, with no endpoints and the vendor class.
        if (record.function == bus::Function::None)
            return;
        addEndpoint(kBulkOut, LIBUSB_TRANSFER_TYPE_BULK, record.packetSize());
        addEndpoint(kBulkIn, LIBUSB_TRANSFER_TYPE_BULK, record.packetSize());
        if (record.function == bus::Function::CommandChannel) {
            // One byte is enough, because readStatus() delivers a single status byte.
            addEndpoint(kInterruptIn, LIBUSB_TRANSFER_TYPE_INTERRUPT, 1);
        } else {
            m_setting.bInterfaceClass = LIBUSB_CLASS_MASS_STORAGE;
            m_setting.bInterfaceSubClass = 0x06;
            m_setting.bInterfaceProtocol = 0x50;
        }
    }

private:
    void addEndpoint(uint8_t address, uint8_t type, size_t packetSize)
    {
        // The count doubles as the next free slot: the first endpoint goes to slot 0 and leaves a
        // count of 1. A command channel fills all three slots.
        libusb_endpoint_descriptor& endpoint = m_endpoints[m_setting.bNumEndpoints++];
        endpoint.bEndpointAddress = address;
        endpoint.bmAttributes = type;
        endpoint.wMaxPacketSize = uint16_t(packetSize);
    }

    libusb_endpoint_descriptor m_endpoints[3]{};
    libusb_interface_descriptor m_setting{};
    libusb_interface m_interface{&m_setting, 1};
};

// Turns a time-out into one fixed point in time, so that all pieces of a transfer and all waits in
// between share it rather than each getting the full time. libusb takes 0 as no limit, which is
// refused here by ending the process.
libusb_device_handle::Deadline deadlineIn(unsigned timeoutMs)
{
    if (timeoutMs == 0) {
        std::fputs("libusb stand-in: a transfer without a time-out could hang for ever\n", stderr);
        std::abort();
    }
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

} // namespace

int libusb_init(libusb_context** context)
{
    *context = new libusb_context;
    return LIBUSB_SUCCESS;
}

void libusb_exit(libusb_context* context)
{
    delete context;
}

ssize_t libusb_get_device_list(libusb_context* context, libusb_device*** list)
{
    std::vector<DevicePtr> devices = context->attachedDevices();
    *list = new libusb_device*[devices.size() + 1]();
    // Each reference moves from its DevicePtr into the plain array, so the caller now owns it. The
    // array has one more slot, which stays null and ends the list: two devices take three slots,
    // and 2 is returned.
    std::ranges::transform(devices, *list, [](DevicePtr& device) { return device.release(); });
    return std::ssize(devices);
}

void libusb_free_device_list(libusb_device** list, int unreference)
{
    // With `unreference` at 0 the caller keeps the references and only the array goes. A null list
    // is accepted.
    for (libusb_device** device = list; unreference && list && *device; ++device)
        libusb_unref_device(*device);
    delete[] list;
}

libusb_device* libusb_ref_device(libusb_device* device)
{
    ++device->references;
    return device;
}

void libusb_unref_device(libusb_device* device)
{
    // The count is atomic, so of several threads that let go at once exactly one sees 0 and
    // deletes the device.
    if (--device->references == 0)
        delete device;
}

uint8_t libusb_get_bus_number(libusb_device* device)
{
    return device->record->busNumber;
}

uint8_t libusb_get_device_address(libusb_device* device)
{
    return device->record->address;
}

int libusb_get_device_speed(libusb_device* device)
{
    return device->record->speed;
}

int libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor)
{
    *descriptor = {};
    // Only these three fields are filled in; the others stay zero.
    descriptor->idVendor = device->record->vendorId;
    descriptor->idProduct = device->record->productId;
    descriptor->iSerialNumber = device->record->serial[0] ? kSerialIndex : 0;
    return LIBUSB_SUCCESS;
}

int libusb_get_active_config_descriptor(libusb_device* device, libusb_config_descriptor** configuration)
{
    *configuration = new Configuration(*device->record);
    return LIBUSB_SUCCESS;
}

void libusb_free_config_descriptor(libusb_config_descriptor* configuration)
{
    // The cast restores the type that was allocated. The base has no virtual destructor, so
    // deleting through it would be undefined.
    delete static_cast<Configuration*>(configuration);
}

int libusb_open(libusb_device* device, libusb_device_handle** handle)
{
    // A device from an older list may have been unplugged since; its record is still mapped, so
    // this can be read.
    if (!device->record->present)
        return LIBUSB_ERROR_NO_DEVICE;
    if (device->record->accessDenied)
        return LIBUSB_ERROR_ACCESS;
    *handle = new libusb_device_handle(device);
    return LIBUSB_SUCCESS;
}

void libusb_close(libusb_device_handle* handle)
{
    delete handle;
}

int libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index, unsigned char* text,
                                       int capacity)
{
    if (index != kSerialIndex)
        return LIBUSB_ERROR_INVALID_PARAM;
    if (handle->isGone())
        return LIBUSB_ERROR_NO_DEVICE;
    const std::string_view serial = handle->device->record->serial;
    // One byte is kept for the closing zero, so a longer serial number is cut: a capacity of 8
    // leaves room for 7 characters. The returned length does not count the zero.
    const size_t size = serial.copy(reinterpret_cast<char*>(text), size_t(capacity) - 1);
    text[size] = 0;
    return int(size);
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle* handle, int enable)
{
    // This takes effect at the next claim(), so it has to be set before the interface is claimed.
    handle->detachesKernelDriver = enable;
    return LIBUSB_SUCCESS;
}

int libusb_claim_interface(libusb_device_handle* handle, int number)
{
    // The configuration has a single interface, number 0.
    return number == 0 ? handle->claim() : LIBUSB_ERROR_NOT_FOUND;
}

int libusb_release_interface(libusb_device_handle* handle, int)
{
    handle->release();
    return LIBUSB_SUCCESS;
}

int libusb_clear_halt(libusb_device_handle* handle, unsigned char endpoint)
{
    // Only the bulk-in side keeps a halt. For other endpoints the call just tells whether the
    // device is still there.
    if (endpoint == kBulkIn)
        handle->clearInHalt();
    return handle->isGone() ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_SUCCESS;
}

int libusb_bulk_transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int size,
                         int* transferred, unsigned timeout)
{
    *transferred = 0;
    // write() and read() add to `transferred` piece by piece, so it has to start at zero. After a
    // time-out it tells how much had already moved.
    if (endpoint == kBulkOut)
        return handle->write({data, size_t(size)}, *transferred, deadlineIn(timeout));
    if (endpoint == kBulkIn)
        return handle->read({data, size_t(size)}, *transferred, deadlineIn(timeout));
    return LIBUSB_ERROR_NOT_FOUND;
}

int libusb_interrupt_transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int,
                              int* transferred, unsigned timeout)
{
    // The size is not looked at: the buffer must hold at least one byte, and at most one is
    // written.
    const int result
        = endpoint == kInterruptIn ? handle->readStatus(*data, deadlineIn(timeout)) : LIBUSB_ERROR_NOT_FOUND;
    *transferred = result == LIBUSB_SUCCESS;
    return result;
}

int libusb_control_transfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t,
                            uint16_t, unsigned char*, uint16_t, unsigned timeout)
{
    constexpr uint8_t kClassRequestToInterface = 0x21;
    // The mass storage reset is the only control request that is answered. Others fail with the
    // code that libusb uses for a stalled request.
    const bool isReset = requestType == kClassRequestToInterface && request == kMassStorageReset;
    return isReset ? handle->reset(deadlineIn(timeout)) : LIBUSB_ERROR_PIPE;
}

// The flags and the device class are ignored. Registering calls nothing for devices that are
// already attached; the callback runs only from libusb_handle_events_timeout_completed().
int libusb_hotplug_register_callback(libusb_context* context, int events, int, int vendorId, int productId,
                                     int, libusb_hotplug_callback_fn function, void* data,
                                     libusb_hotplug_callback_handle* handle)
{
    *handle = context->addCallback(events, vendorId, productId, function, data);
    return LIBUSB_SUCCESS;
}

void libusb_hotplug_deregister_callback(libusb_context* context, libusb_hotplug_callback_handle handle)
{
    context->removeCallback(handle);
}

int libusb_handle_events_timeout_completed(libusb_context* context, timeval* timeout, int*)
{
    // One second and 500000 µs become 1500 ms. Less than a millisecond becomes 0, which looks for
    // events without waiting.
    context->handleEvents(int(timeout->tv_sec * 1000 + timeout->tv_usec / 1000));
    return LIBUSB_SUCCESS;
}

void libusb_interrupt_event_handler(libusb_context* context)
{
    context->interrupt();
}

// Transfers handle no events here, so there is nobody to lock out.
void libusb_lock_events(libusb_context*) {}
void libusb_unlock_events(libusb_context*) {}
