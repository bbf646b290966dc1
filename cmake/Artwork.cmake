# Renders the drawings in resources/artwork to the pictures that the program loads.

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(IMAGEMAGICK NAMES magick convert REQUIRED)

set(TARNIX_ARTWORK_SOURCE_DIR "${PROJECT_SOURCE_DIR}/resources/artwork")
set(TARNIX_ARTWORK_DIR "${PROJECT_BINARY_DIR}/artwork")

function(_tarnix_read_drawing result drawing)
    set(file "${TARNIX_ARTWORK_SOURCE_DIR}/${drawing}.svg")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file(READ "${file}" markup)
    set(${result} "${markup}" PARENT_SCOPE)
endfunction()

# Adds the rule that renders one variant of a drawing to <png>, <scale> times as large as <size>.
function(_tarnix_render png drawing size scale)
    cmake_parse_arguments(PARSE_ARGV 4 arg "" "COLOR;ROTATE;OVERLAY" "")
    string(REPLACE "x" ";" size "${size}")
    list(GET size 0 width)
    list(GET size -1 height)

    _tarnix_read_drawing(markup ${drawing})
    if(arg_ROTATE)
        math(EXPR centre "${width} / 2")
        set(markup "<g transform='rotate(${arg_ROTATE} ${centre} ${centre})'>${markup}</g>")
    endif()
    if(arg_OVERLAY)
        _tarnix_read_drawing(overlay ${arg_OVERLAY})
        string(APPEND markup "${overlay}")
    endif()
    if(NOT arg_COLOR)
        set(arg_COLOR black)
    endif()

    file(CONFIGURE OUTPUT "${png}.svg" @ONLY CONTENT
        "<svg xmlns='http://www.w3.org/2000/svg' width='@width@' height='@height@' color='@arg_COLOR@'>@markup@</svg>")
    add_custom_command(OUTPUT "${png}" DEPENDS "${png}.svg" VERBATIM
        COMMAND "${RSVG_CONVERT}" --zoom ${scale} --output "${png}" "${png}.svg")
endfunction()

# tarnix_picture(<name> <drawing> <size> [COLOR <color>] [ROTATE <degrees>] [OVERLAY <drawing>])
#
# Makes ":/<name>.png" of <size> ("16" or "240x200"), and the "@2x" and "@3x" renditions that Qt
# prefers on dense screens. COLOR stands for the drawing's "currentColor".
function(tarnix_picture name drawing size)
    foreach(scale 1 2 3)
        string(REPLACE "@1x" "" png "${TARNIX_ARTWORK_DIR}/${name}@${scale}x.png")
        _tarnix_render("${png}" ${drawing} ${size} ${scale} ${ARGN})
        set_property(GLOBAL APPEND PROPERTY TARNIX_PICTURES "${png}")
    endforeach()
endfunction()

function(_tarnix_join_frames name frames)
    set(file "${TARNIX_ARTWORK_DIR}/${name}")
    add_custom_command(OUTPUT "${file}" DEPENDS ${frames} VERBATIM
        COMMAND "${IMAGEMAGICK}" ${ARGN} ${frames} "${file}")
    set_property(GLOBAL APPEND PROPERTY TARNIX_PICTURES "${file}")
endfunction()

# Makes ":/<name>/<size>.png" for each size given after the drawing, each drawn at its size: an icon that
# desktops show at several sizes, sharper there than one picture scaled.
function(tarnix_icon_sizes name drawing)
    foreach(size IN LISTS ARGN)
        set(png "${TARNIX_ARTWORK_DIR}/${name}/${size}.png")
        _tarnix_render("${png}" ${drawing} ${size} 1)
        set_property(GLOBAL APPEND PROPERTY TARNIX_PICTURES "${png}")
    endforeach()
endfunction()

# Makes ":/<name>.gif", in which a drawing that repeats after half a turn spins. It is three times
# as large as <size>: scaling it down smooths the edges, which the format cannot.
function(tarnix_spinning_picture name drawing size)
    foreach(degrees RANGE 0 168 12)
        list(APPEND frames "${TARNIX_ARTWORK_DIR}/frames/${name}-${degrees}.png")
        _tarnix_render("${TARNIX_ARTWORK_DIR}/frames/${name}-${degrees}.png" ${drawing} ${size} 3
            ROTATE ${degrees} ${ARGN})
    endforeach()
    _tarnix_join_frames(${name}.gif "${frames}" -dispose background -delay 5 -loop 0)
endfunction()
