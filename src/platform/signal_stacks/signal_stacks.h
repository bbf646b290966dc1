#pragma once

namespace platform {

/// From now on each thread that starts, whether this program's code or a library starts it, runs its
/// signal handlers on a stack of their own, so that a handler still has room to run when the thread
/// has overflowed its stack. A thread that sets up such a stack itself keeps its own.
///
/// Only a program that links this library gets the behaviour, since the library takes the place of the
/// system's function that starts threads. Whatever defines that function after it still starts each
/// thread, such as a sanitizer's shared runtime; one that the program holds itself, as clang's
/// AddressSanitizer, is hidden by it instead.
void giveEveryNewThreadASignalStack();

} // namespace platform
