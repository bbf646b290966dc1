#pragma once

#include <cstddef>

namespace platform {

/// Lets the process keep as many files and sockets open as the system allows it, rather than the soft
/// limit that it was started with (often 1024). Returns the limit now in force, or 0 when it is unknown.
size_t raiseOpenFileLimit();

/// False while the process, or the whole system, has as many files and sockets open as it may.
bool canOpenAnotherFile();

} // namespace platform
