# Turns a program's 48x48 icon (a PNG made by packaging/icon.cmake) into a C++
# source for its executable: the pixels as 0x00RRGGBB words, which the
# launcher gives the window.
#   cmake -DCONVERT=... -DPNG=... -DOUT=... [-DSYMBOL=NAME] -P window_icon_data.cmake
# SYMBOL names the array: by default suiteWindowIcon, the one the launcher
# finds in a program's executable.
if(NOT SYMBOL)
  set(SYMBOL suiteWindowIcon)
endif()
execute_process(
  COMMAND "${CONVERT}" "${PNG}" -depth 8 "rgb:${OUT}.rgb"
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "window_icon_data.cmake: ${PNG}: ${errors}")
endif()
file(READ "${OUT}.rgb" hex HEX)
file(REMOVE "${OUT}.rgb")
string(LENGTH "${hex}" length)
if(NOT length EQUAL 13824)  # 48 * 48 * 3 bytes
  message(FATAL_ERROR "window_icon_data.cmake: ${PNG} is not 48x48")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])" "0x\\1\\2\\3u," words "${hex}")
file(WRITE "${OUT}" "// Made at build time from the program's own screen (replay/window_icon_data.cmake).
#include <cstdint>

// A window's icon: 48x48 pixels 0x00RRGGBB, top row first.
extern const std::uint32_t ${SYMBOL}[48 * 48] = {${words}};
")
