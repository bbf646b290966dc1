#pragma once

#include "platform/posix/file_descriptor.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace platform {

/// What became of one read or write on a non-blocking stream socket.
struct Transfer {
    enum class State { Done, WouldBlock, Closed, Failed };
    State state;
    size_t count = 0; ///< of bytes, when done
};

/// Closed when the peer has ended its stream.
Transfer receiveSome(int descriptor, std::span<uint8_t> into);
/// Never ends the process for a peer that has gone: that is Closed.
Transfer sendSome(int descriptor, std::span<const uint8_t> from);

/// A connected pair of local stream sockets, closed on the start of a program. The first is non-blocking.
std::optional<std::pair<FileDescriptor, FileDescriptor>> streamSocketPair();
/// Ends the socket's streams both ways: its peer reads their end.
void shutdownStream(int descriptor);

/// True when the next read of a stream socket would report its peer's end of stream.
bool endOfStreamWaits(int descriptor);

} // namespace platform
