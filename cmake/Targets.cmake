# The sources that lie directly in the current folder.
function(tarnix_folder_sources result)
    file(GLOB sources CONFIGURE_DEPENDS *.cpp *.h)
    set(${result} ${sources} PARENT_SCOPE)
endfunction()

# CMake does not run moc again for a header that a glob has newly found, unless it is made to.
function(tarnix_moc_new_sources target)
    get_target_property(sources ${target} SOURCES)
    set(source_list ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
    file(CONFIGURE OUTPUT ${source_list} CONTENT "${sources}")
    set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${source_list})
endfunction()

# tarnix_add_library(<name> [PUBLIC <library>...] [PRIVATE <library>...])
#
# Makes the current folder a static library.
function(tarnix_add_library name)
    tarnix_folder_sources(sources)
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} ${ARGN})
    tarnix_moc_new_sources(${name})
endfunction()

# tarnix_add_module(<name> <library>...)
#
# Makes the current folder a library that the programs load when they first need it, from beside
# themselves. It links none of the project's own libraries, and offers only what it marks for export,
# and the identity of its build, without which no program loads it.
function(tarnix_add_module name)
    tarnix_folder_sources(sources)
    add_library(${name} MODULE ${sources} ${TARNIX_MODULE_IDENTITY_SOURCE})
    add_dependencies(${name} tarnix_build_identity)
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${ARGN})
    tarnix_moc_new_sources(${name})
endfunction()

# tarnix_add_program(<name> <library>...)
#
# Makes the current folder a program.
function(tarnix_add_program name)
    tarnix_folder_sources(sources)
    if(TARNIX_SANITIZE)
        list(APPEND sources ${PROJECT_SOURCE_DIR}/cmake/keep_libraries_loaded.cpp)
    endif()
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${ARGN})
    tarnix_moc_new_sources(${name})
endfunction()

# Adds every folder that matches one of the patterns and has a CMakeLists.txt.
function(tarnix_add_folders)
    list(TRANSFORM ARGN APPEND /CMakeLists.txt OUTPUT_VARIABLE patterns)
    file(GLOB lists CONFIGURE_DEPENDS ${patterns})
    foreach(list IN LISTS lists)
        cmake_path(GET list PARENT_PATH folder)
        add_subdirectory(${folder})
    endforeach()
endfunction()
