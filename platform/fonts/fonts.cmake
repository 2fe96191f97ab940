# Font data of the platform, generated at build time by platform_fontgen, a
# host tool, from Debian's font packages: the VGA-style console fonts of
# console-setup-linux, with GNU Unifont (unifont) for the few codes they lack.
# Defines PLATFORM_FONT_SOURCES: the generated source implementing platform/fonts/fonts.h.

set(PLATFORM_UNIFONT_HEX "/usr/share/unifont/unifont.hex" CACHE FILEPATH
    "GNU Unifont hex file: glyphs for codes the console fonts lack (Debian package unifont)")
set(PLATFORM_CONSOLE_FONT_DIR "/usr/share/consolefonts" CACHE PATH
    "Folder of the VGA-style PSF console fonts (Debian package console-setup-linux)")
# The console fonts, earlier files first (names in PLATFORM_CONSOLE_FONT_DIR
# without .psf.gz). These share one design per size. console-setup's other
# 8-row files draw other designs, and some list wrong glyphs (Lat2-VGA8 has
# œ and Œ under ½ and ¼).
set(PLATFORM_CONSOLE_FONTS
    FullGreek-VGA8 Uni2-VGA8 Uni1-VGA8 Lat15-VGA8
    FullGreek-VGA16 Uni2-VGA16 Lat15-VGA16)

if(NOT EXISTS "${PLATFORM_UNIFONT_HEX}")
  message(FATAL_ERROR "Font source ${PLATFORM_UNIFONT_HEX} not found: install the package unifont "
                      "or set PLATFORM_UNIFONT_HEX")
endif()
set(platform_console_font_files "")
foreach(name ${PLATFORM_CONSOLE_FONTS})
  set(file "${PLATFORM_CONSOLE_FONT_DIR}/${name}.psf.gz")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Font source ${file} not found: install the package console-setup-linux "
                        "or set PLATFORM_CONSOLE_FONT_DIR")
  endif()
  list(APPEND platform_console_font_files "${file}")
endforeach()
find_package(ZLIB)
if(NOT ZLIB_FOUND)
  message(FATAL_ERROR "zlib not found: install the package zlib1g-dev (needed to read the .psf.gz fonts)")
endif()

add_executable(platform_fontgen
  ${CMAKE_CURRENT_LIST_DIR}/fontgen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_build.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../console/cp437.cpp)
target_include_directories(platform_fontgen PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(platform_fontgen PRIVATE ZLIB::ZLIB)
# A plain host tool whatever the build flavour (no sanitizers at generation
# time), kept out of the top of the build tree.
set_target_properties(platform_fontgen PROPERTIES
  COMPILE_OPTIONS "-Wall;-Wextra"
  LINK_OPTIONS ""
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/font_data.cpp
  COMMAND platform_fontgen ${PLATFORM_UNIFONT_HEX} ${platform_console_font_files} ${CMAKE_CURRENT_BINARY_DIR}/font_data.cpp
  DEPENDS platform_fontgen ${PLATFORM_UNIFONT_HEX} ${platform_console_font_files}
  COMMENT "Generating the bitmap fonts"
  VERBATIM)

set(PLATFORM_FONT_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/font_data.cpp)

# The font reading and glyph choice, for the tests (built like the rest of the suite).
add_library(platform_fontkit STATIC ${CMAKE_CURRENT_LIST_DIR}/font_build.cpp ${CMAKE_CURRENT_LIST_DIR}/../console/cp437.cpp)
target_include_directories(platform_fontkit PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../..)
