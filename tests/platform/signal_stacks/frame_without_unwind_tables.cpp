#include "frame_without_unwind_tables.h"

namespace {

volatile int callsReturned = 0;

} // namespace

// Nothing here is a template or inline, whose copy the linker might take for the whole program.
void callWithoutUnwindTables(void (*function)(void*), void* context)
{
    function(context);
    callsReturned = callsReturned + 1; // keeps the call from becoming a jump, which leaves no frame of ours
}
