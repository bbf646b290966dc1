# The identity of this build, which the programs and each module carry, so that a program never loads
# a module of another build: one installed while it ran, whose interface or Qt may differ.
#
# It changes with every configuration, which is where the compiler, its flags and the libraries are
# chosen, and with every change of the sources, which the step below looks at in each build. A file
# is written only when its identity changes, so that an unchanged build compiles nothing again.
string(RANDOM LENGTH 32 ALPHABET 0123456789abcdef TARNIX_CONFIGURATION_ID)

set(TARNIX_IDENTITY_DIR ${PROJECT_BINARY_DIR}/build_identity)
# The program's side, for the library that loads modules, and the side that each module exports.
set(TARNIX_PROGRAM_IDENTITY_SOURCE ${TARNIX_IDENTITY_DIR}/program_identity.cpp)
set(TARNIX_MODULE_IDENTITY_SOURCE ${TARNIX_IDENTITY_DIR}/module_identity.cpp)

add_custom_target(tarnix_build_identity
    COMMAND ${CMAKE_COMMAND} -DSOURCES=${PROJECT_SOURCE_DIR}/src -DCONFIGURATION=${TARNIX_CONFIGURATION_ID}
        -DOUTPUT=${TARNIX_IDENTITY_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/write_build_identity.cmake
    BYPRODUCTS ${TARNIX_PROGRAM_IDENTITY_SOURCE} ${TARNIX_MODULE_IDENTITY_SOURCE}
    COMMENT "Checking the build's identity"
    VERBATIM)
