#pragma once

#include <cstddef>

namespace platform {

/// What a program that serves untrusted peers does to itself before it reads a byte from them.
/// Each function reports whether it took effect, and needs nothing but system calls.
namespace confinement {

/// Closes every descriptor above `highestKept`, such as those that the parent left open by mistake.
bool closeDescriptorsAbove(int highestKept);
/// At most `openFiles` descriptors and `memoryBytes` of address space, for good: the hard limits fall too.
/// A zero leaves that limit as it is, and so does a build with the address sanitizer for memory.
bool limitResources(size_t openFiles, size_t memoryBytes);
/// The process ends with the thread that started it, and can never gain privileges by a program it runs.
bool endWithParent();
/// Makes a write to a connection that its peer has closed fail, where it would end the process.
bool surviveBrokenConnections();

/// False where the program was built without a system call filter.
bool canFilterSystemCalls();
/// From now on allows only what a network stack needs: sockets of the internet families, reading and
/// writing descriptors it holds, asking a socket how much waits on it, waiting, memory and time. Opening a
/// file for reading stays allowed, since the stack reads the resolver's configuration again when it changes;
/// creating, writing or removing a file fails with EPERM, as does every call not listed, among them the start
/// of a thread or process. Starting a program and looking into another process end it with SIGSYS.
bool filterSystemCalls();

} // namespace confinement
} // namespace platform
