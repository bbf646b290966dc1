/*
 * Carries out transfers on an open device over a packet socket, one tagged piece at a time.
 * claim() connects the socket that the transfers need. write() and reset() go out through send(),
 * while read() takes pieces from fetchPiece() and keeps what did not fit for the next call. The
 * record in shared memory tells whether the device is present or frozen.
 */
#include "libusb/objects.h"

#include <algorithm>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

int millisecondsUntil(libusb_device_handle::Deadline deadline)
{
    // Rounded up, so that 0.4 ms left still waits 1 ms instead of spinning on 0. A deadline that
    // has passed gives 0, never a negative number.
    const auto left
        = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(0, int(left.count()));
}

} // namespace

libusb_device_handle::libusb_device_handle(libusb_device* opened)
    : device(libusb_ref_device(opened))
{
}

int libusb_device_handle::claim()
{
    // Plays the kernel's storage driver, which holds the interface until the caller allows it to
    // be detached.
    if (device->record->function == bus::Function::MassStorage && !detachesKernelDriver)
        return LIBUSB_ERROR_BUSY;
    m_socket = bus::connectTo(device->socketPath, SOCK_SEQPACKET);
    return m_socket ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
}

bool libusb_device_handle::isGone() const
{
    return !device->record->present || (m_socket && bus::await(m_socket.get(), POLLRDHUP, 0));
}

int libusb_device_handle::write(std::span<const uint8_t> data, int& transferred, Deadline deadline)
{
    // The body runs at least once, so empty data still sends one empty piece, which ends a
    // transfer on the other side.
    do {
        const auto piece = data.first(std::min(data.size(), bus::kMaxPiece));
        if (const int result = send(bus::Tag::Data, piece, deadline))
            return result;
        transferred += int(piece.size());
        data = data.subspan(piece.size());
    } while (!data.empty());
    return LIBUSB_SUCCESS;
}

int libusb_device_handle::read(std::span<uint8_t> buffer, int& transferred, Deadline deadline)
{
    while (!buffer.empty()) {
        if (m_unread.empty()) {
            // Where a whole piece fits, it is received in place, as a controller would write it.
            const std::span<uint8_t> into = buffer.size() >= bus::kMaxPiece ? buffer : std::span(m_piece);
            if (const int result = fetchPiece(into, deadline))
                return result;
        }
        const size_t size = std::min(buffer.size(), m_unread.size());
        // A piece received in place is already where it belongs. It always fits completely, so no
        // unread bytes are left in the caller's buffer after the call.
        if (m_unread.data() != buffer.data())
            std::ranges::copy(m_unread.first(size), buffer.begin());
        buffer = buffer.subspan(size);
        m_unread = m_unread.subspan(size);
        transferred += int(size);

        // A short piece ends the transfer even if the buffer has room. With packets of 512 bytes,
        // a piece of 1024 reads on and one of 1000 stops.
        if (m_unread.empty() && m_pieceEndsTransfer)
            break;
        // The buffer ended inside a packet, and the rest is dropped. With packets of 512 bytes,
        // reading 100 of them overflows, but reading 512 of 1024 keeps the other 512 for the next
        // call.
        if (!m_unread.empty() && size % device->record->packetSize() != 0) {
            m_unread = {};
            return LIBUSB_ERROR_OVERFLOW;
        }
    }
    return LIBUSB_SUCCESS;
}

int libusb_device_handle::readStatus(uint8_t& status, Deadline deadline) const
{
    if (const int result = awaitThaw(deadline))
        return result;
    // The status comes straight from the record, not through the socket, so it does not queue
    // behind bulk data.
    status = device->record->statusByte;
    return isGone() ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_SUCCESS;
}

int libusb_device_handle::reset(Deadline deadline)
{
    const int result = send(bus::Tag::Reset, {}, deadline);
    if (result == LIBUSB_SUCCESS) {
        // Data from before the reset is void. This touches the reading side, so no read may run at
        // the same time. A halt stays until clearInHalt().
        m_unread = {};
        ++m_unconfirmedResets;
    }
    return result;
}

int libusb_device_handle::send(bus::Tag tag, std::span<const uint8_t> data, Deadline deadline) const
{
    if (const int result = awaitThaw(deadline))
        return result;
    bus::Io io;
    while ((io = bus::sendPiece(m_socket.get(), tag, data)) == bus::Io::WouldBlock) {
        if (!bus::await(m_socket.get(), POLLOUT, millisecondsUntil(deadline)))
            return LIBUSB_ERROR_TIMEOUT;
    }
    return io == bus::Io::Done ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
}

int libusb_device_handle::fetchPiece(std::span<uint8_t> into, Deadline deadline)
{
    while (device->record->present && !m_halted) {
        bus::Tag tag{};
        size_t size = 0;
        const bus::Io io = bus::receivePiece(m_socket.get(), tag, into.data(), size);
        if (io == bus::Io::Closed)
            return LIBUSB_ERROR_NO_DEVICE;
        if (io == bus::Io::WouldBlock) {
            if (!bus::await(m_socket.get(), POLLIN, millisecondsUntil(deadline)))
                return LIBUSB_ERROR_TIMEOUT;
        } else if (m_unconfirmedResets > 0) {
            // Until every reset has been confirmed, whatever arrives is stale and dropped, stalls
            // included. After two resets, the pieces Data, Reset, Data, Reset are all swallowed,
            // and the next one is delivered.
            m_unconfirmedResets -= tag == bus::Tag::Reset;
        } else if (tag == bus::Tag::Stall) {
            m_halted = true;
        } else {
            m_unread = into.first(size);
            m_pieceEndsTransfer = size == 0 || size % device->record->packetSize() != 0;
            return LIBUSB_SUCCESS;
        }
    }
    // A halt fails every further read without touching the socket, so pieces behind the stall wait
    // there until it is cleared.
    return device->record->present ? LIBUSB_ERROR_PIPE : LIBUSB_ERROR_NO_DEVICE;
}

int libusb_device_handle::awaitThaw(Deadline deadline) const
{
    while (device->record->frozen && !isGone()) {
        if (millisecondsUntil(deadline) == 0)
            return LIBUSB_ERROR_TIMEOUT;
        // The flag lies in shared memory and wakes nobody, so it is polled.
        std::this_thread::sleep_for(5ms);
    }
    return device->record->present ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
}
