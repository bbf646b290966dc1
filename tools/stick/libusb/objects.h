/*
 * Defines the state behind libusb's opaque pointers. A device is a counted reference to a mapped
 * record, shared by lists, handles and the context. The context watches the folder for hotplug
 * events, and a handle adds a socket and the state of its bulk-in side.
 */
#pragma once

#include "bus/bus.h"

#include <libusb.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The types that libusb.h leaves opaque.

struct libusb_device {
    /// Null unless a running stick holds the record.
    static libusb_device* attach(const std::filesystem::path& recordPath);
    ~libusb_device();

    // Mapped memory that the stick goes on changing; it is valid until the destructor unmaps it.
    const bus::DeviceRecord* record;
    std::filesystem::path socketPath;
    // The first reference belongs to whoever called attach().
    std::atomic_int references = 1;
};

// Lets a DevicePtr give back one reference instead of deleting a device that others still use.
struct Unreference {
    void operator()(libusb_device* device) const { libusb_unref_device(device); }
};
using DevicePtr = std::unique_ptr<libusb_device, Unreference>;

struct libusb_context {
    libusb_context();

    std::vector<DevicePtr> attachedDevices() const;
    int addCallback(int events, int vendorId, int productId, libusb_hotplug_callback_fn function, void* data);
    void removeCallback(int handle);
    void handleEvents(int timeoutMs);
    void interrupt() const;

private:
    struct Callback {
        int events;
        int vendorId;
        int productId;
        libusb_hotplug_callback_fn function;
        void* data;
    };

    void readChanges();
    void notify(libusb_device* device, libusb_hotplug_event event);

    const std::filesystem::path m_folder = bus::folder();
    bus::Fd m_changes;
    bus::Fd m_interruption;
    std::mutex m_mutex; ///< Guards all below.
    // Keyed by file name without extension, so "a.device" is found as "a". Holding the device
    // keeps its IDs readable for the departure callback after its file is gone.
    std::map<std::filesystem::path, DevicePtr> m_known;
    std::map<int, Callback> m_callbacks;
    int m_lastHandle = 0;
};

/// Each direction is used by one thread at a time. The operations return libusb's result codes.
struct libusb_device_handle {
    using Deadline = std::chrono::steady_clock::time_point;

    explicit libusb_device_handle(libusb_device* opened);

    int claim();
    void release() { m_socket = bus::Fd(); }
    int write(std::span<const uint8_t> data, int& transferred, Deadline deadline);
    int read(std::span<uint8_t> buffer, int& transferred, Deadline deadline);
    int readStatus(uint8_t& status, Deadline deadline) const;
    int reset(Deadline deadline);
    void clearInHalt() { m_halted = false; }
    bool isGone() const;

    // The handle's own reference, so the caller may free the device list while it is open.
    const DevicePtr device;
    bool detachesKernelDriver = false;

private:
    int send(bus::Tag tag, std::span<const uint8_t> data, Deadline deadline) const;
    /// Receives the next piece into `into`, which holds `bus::kMaxPiece` bytes, and leaves it unread.
    int fetchPiece(std::span<uint8_t> into, Deadline deadline);
    int awaitThaw(Deadline deadline) const;

    bus::Fd m_socket;
    std::vector<uint8_t> m_piece = std::vector<uint8_t>(bus::kMaxPiece);
    // What the last piece still holds for the next read(). Between calls any bytes left lie in
    // m_piece.
    std::span<const uint8_t> m_unread;
    bool m_pieceEndsTransfer = false;
    bool m_halted = false;
    // Counts resets sent whose echo has not come back yet; fetchPiece() discards pieces until it
    // is 0.
    int m_unconfirmedResets = 0;
};
