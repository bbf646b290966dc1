/*
 * Gives the module that includes it the identity "another build".
 */
#include "platform/build_identity.h"

TARNIX_MODULE_BUILD_IDENTITY("another build");
