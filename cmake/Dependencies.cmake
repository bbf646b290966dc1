find_package(Qt6 6.4 REQUIRED COMPONENTS
    Concurrent Core DBus Gui LinguistTools Multimedia MultimediaWidgets Network OpenGL OpenGLWidgets
    Quick WebEngineWidgets WebSockets Widgets)
find_package(spdlog REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(fontconfig REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(ffmpeg REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswresample libswscale)
pkg_check_modules(libusb REQUIRED IMPORTED_TARGET libusb-1.0)
pkg_check_modules(pulse REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(quazip REQUIRED IMPORTED_TARGET quazip1-qt6)
pkg_check_modules(slirp REQUIRED IMPORTED_TARGET slirp)
pkg_check_modules(xcb REQUIRED IMPORTED_TARGET xcb)

# For the libraries whose Debian packages describe themselves to neither CMake nor pkg-config.
function(tarnix_import target)
    cmake_parse_arguments(arg "" "HEADER;HEADER_FOLDER" "LIBRARIES" ${ARGN})
    string(MAKE_C_IDENTIFIER ${target} prefix)
    add_library(${target} INTERFACE IMPORTED)
    find_path(${prefix}_INCLUDE_DIR ${arg_HEADER} PATH_SUFFIXES ${arg_HEADER_FOLDER} REQUIRED)
    target_include_directories(${target} INTERFACE ${${prefix}_INCLUDE_DIR})
    foreach(library IN LISTS arg_LIBRARIES)
        find_library(${library}_LIBRARY ${library} REQUIRED)
        target_link_libraries(${target} INTERFACE ${${library}_LIBRARY})
    endforeach()
endfunction()

tarnix_import(mbedtls::crypto HEADER mbedtls/ecp.h LIBRARIES mbedcrypto)
tarnix_import(opencv::wechat_qrcode HEADER opencv2/wechat_qrcode.hpp HEADER_FOLDER opencv4
    LIBRARIES opencv_wechat_qrcode opencv_imgproc opencv_core)

if(TARNIX_TESTS)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    # Qt's test library puts the absolute source and build folders into every test object, for a
    # look-up of test data that no test here uses; without them, another checkout shares the compiler cache.
    get_target_property(qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${qt_test_definitions}")
    find_package(GTest REQUIRED)
    find_package(OpenSSL REQUIRED)
endif()
