// Stands in for a module of another build, whose classes differ from ours: whatever uses it fails at once.

#include <cstdio>
#include <cstdlib>

#include <QtGlobal>

namespace {

[[noreturn]] void refuse(const char* function)
{
    std::fprintf(stderr, "%s of a module of another build was called\n", function);
    std::abort();
}

} // namespace

extern "C" Q_DECL_EXPORT void tarnixMakeBrowser()
{
    refuse("tarnixMakeBrowser");
}

extern "C" Q_DECL_EXPORT void tarnixMakeQrDetector()
{
    refuse("tarnixMakeQrDetector");
}
