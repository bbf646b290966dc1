#include "platform/build_identity.h"

extern "C" Q_DECL_EXPORT const char tarnixBuildIdentity[] = "another build";
