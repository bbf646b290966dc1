#pragma once

namespace platform {

/// From now on each thread that starts, whether this program's code or a library starts it, runs its
/// signal handlers on a stack of their own, so that a handler still has room to run when the thread
/// has overflowed its stack. A thread that sets up such a stack itself keeps its own.
///
/// Only a program that links this library gets the behaviour, since the library takes the place of the
/// system's function that starts threads.
void giveEveryNewThreadASignalStack();

} // namespace platform
