#pragma once

/// Calls the function from a frame that has no unwind tables, so that no unwinding passes it.
void callWithoutUnwindTables(void (*function)(void*), void* context);
