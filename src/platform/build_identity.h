#pragma once

#include <QtGlobal>

/// The section of a module's file that holds the identity of its build.
#define TARNIX_BUILD_IDENTITY_SECTION "tarnix_build_identity"

/// Gives a module the identity of its build, in a section of its own that is read from the file before
/// the module is loaded, and exported so that no linker drops it.
#define TARNIX_MODULE_BUILD_IDENTITY(identity)                                                               \
    extern "C" Q_DECL_EXPORT __attribute__((section(TARNIX_BUILD_IDENTITY_SECTION), used))                   \
    const char tarnixBuildIdentity[]                                                                         \
        = identity

namespace platform {

/// The identity of the build that made this program. A module whose file carries another, or none, is
/// of another build and is never loaded: its initialisers run at load, and may already depend on an
/// interface or a Qt that differ from ours.
extern const char kBuildIdentity[];

} // namespace platform
