#pragma once

#include <QtGlobal>

namespace platform {

/// The identity of the build that made this program. Each of its modules exports the same text under
/// `kBuildIdentitySymbol`; one that does not is of another build, and is not used.
extern const char kBuildIdentity[];
inline constexpr char kBuildIdentitySymbol[] = "tarnixBuildIdentity";

} // namespace platform
