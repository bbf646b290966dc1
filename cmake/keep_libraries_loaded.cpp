// Linked into every test program, and into every program of a sanitized build.
//
// Some system libraries, Mesa's drivers among them, keep blocks for good in their own globals. Once such
// a library is unloaded, the leak check no longer finds those pointers and reports the blocks as lost,
// so these programs unload nothing.
extern "C" [[gnu::weak]] int dlclose(void*) noexcept
{
    return 0;
}
