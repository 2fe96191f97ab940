# Font data of the platform, generated at build time from Debian's font
# packages (unifont, fonts-spleen) by platform_fontgen, a host tool.
# Defines PLATFORM_FONT_SOURCES: the generated source implementing platform/fonts.h.

set(PLATFORM_UNIFONT_HEX "/usr/share/unifont/unifont.hex" CACHE FILEPATH
    "GNU Unifont hex file: source of the 8x16 console font (Debian package unifont)")
set(PLATFORM_SPLEEN_PSF "/usr/share/consolefonts/spleen-5x8.psfu.gz" CACHE FILEPATH
    "Spleen 5x8 PSF2 console font: source of the 8x8 graphics font (Debian package fonts-spleen)")

if(NOT EXISTS "${PLATFORM_UNIFONT_HEX}")
  message(FATAL_ERROR "Font source ${PLATFORM_UNIFONT_HEX} not found: install the package unifont "
                      "or set PLATFORM_UNIFONT_HEX")
endif()
if(NOT EXISTS "${PLATFORM_SPLEEN_PSF}")
  message(FATAL_ERROR "Font source ${PLATFORM_SPLEEN_PSF} not found: install the package fonts-spleen "
                      "or set PLATFORM_SPLEEN_PSF")
endif()
find_package(ZLIB)
if(NOT ZLIB_FOUND)
  message(FATAL_ERROR "zlib not found: install the package zlib1g-dev (needed to read ${PLATFORM_SPLEEN_PSF})")
endif()

add_executable(platform_fontgen ${CMAKE_CURRENT_LIST_DIR}/fontgen.cpp ${CMAKE_CURRENT_LIST_DIR}/../cp437.cpp)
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
  COMMAND platform_fontgen ${PLATFORM_UNIFONT_HEX} ${PLATFORM_SPLEEN_PSF} ${CMAKE_CURRENT_BINARY_DIR}/font_data.cpp
  DEPENDS platform_fontgen ${PLATFORM_UNIFONT_HEX} ${PLATFORM_SPLEEN_PSF}
  COMMENT "Generating the bitmap fonts"
  VERBATIM)

set(PLATFORM_FONT_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/font_data.cpp)
