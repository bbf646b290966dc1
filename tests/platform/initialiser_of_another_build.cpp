// An initialiser that runs when a module is loaded, and ends the program as a module of another build
// could, whose initialisers meet another Qt or other classes: such a module must never be loaded.

#include <cstdio>
#include <cstdlib>

namespace {

const bool kLoaded = [] {
    std::fputs("a module of another build was loaded\n", stderr);
    std::abort();
    return true;
}();

} // namespace
