# cmake -DSOURCES=<folder> -DCONFIGURATION=<id> -DOUTPUT=<folder> -P write_build_identity.cmake
#
# Writes the two sources that carry the build's identity: a hash of the configuration's id and of every
# file of the sources, by name and content.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCES} ${SOURCES}/*)
list(SORT files)
set(summary ${CONFIGURATION})
foreach(file IN LISTS files)
    file(SHA256 ${SOURCES}/${file} hash)
    string(APPEND summary "\n${file} ${hash}")
endforeach()
string(SHA256 identity "${summary}")

# file(CONFIGURE) leaves a file untouched whose content stays the same.
file(CONFIGURE OUTPUT ${OUTPUT}/program_identity.cpp CONTENT [[
#include "platform/build_identity.h"

namespace platform {
extern const char kBuildIdentity[] = "@identity@";
}
]] @ONLY)
file(CONFIGURE OUTPUT ${OUTPUT}/module_identity.cpp CONTENT [[
#include "platform/build_identity.h"

TARNIX_MODULE_BUILD_IDENTITY("@identity@");
]] @ONLY)
