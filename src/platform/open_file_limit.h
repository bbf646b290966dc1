#pragma once

#include <cstddef>

namespace platform {

/// Lets the process keep as many files and sockets open as the system allows it, rather than the soft
/// limit that it was started with (often 1024). Returns the limit now in force, or 0 when it is unknown.
size_t raiseOpenFileLimit();

/// In a child between its fork and its start of another program: gives back the limit that this program
/// was started with, which programs that watch their files with select() rely on. Makes only system calls.
void restoreStartOpenFileLimit();

} // namespace platform
