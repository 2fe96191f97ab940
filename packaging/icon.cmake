# Makes a program's icons from its own screen: runs it in the replay tool
# with a key script, cuts pieces of the picture, sets them side by side
# (centred on each other, GAP pixels apart) on a black square and scales
# that to each size, the 48x48 one by a whole number.
#   cmake -DREPLAY=... -DCONVERT=... -DPROGRAM=... -DKEYS=... [-DUNTIL=UNITS]
#         -DPIECES=WxH+X+Y;... [-DGAP=PIXELS] -DSIZES=48;256 -DOUT_DIR=... -P icon.cmake
# Writes OUT_DIR/SIZExSIZE/apps/PROGRAM.png for every size.
foreach(var REPLAY CONVERT PROGRAM PIECES SIZES OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "icon.cmake: ${var} not set")
  endif()
endforeach()
if(NOT GAP)
  set(GAP 0)
endif()
# The square the pieces make: as wide as they are together, as tall as the tallest.
set(pieces_width 0)
set(pieces_height 0)
set(cut)
foreach(piece ${PIECES})
  if(NOT piece MATCHES "^([0-9]+)x([0-9]+)\\+[0-9]+\\+[0-9]+$")
    message(FATAL_ERROR "icon.cmake: piece '${piece}' is not WxH+X+Y")
  endif()
  if(cut)
    math(EXPR pieces_width "${pieces_width} + ${GAP}")
  endif()
  math(EXPR pieces_width "${pieces_width} + ${CMAKE_MATCH_1}")
  if(CMAKE_MATCH_2 GREATER pieces_height)
    set(pieces_height ${CMAKE_MATCH_2})
  endif()
  list(APPEND cut "(" -clone 0 -crop ${piece} +repage ")")
  if(GAP GREATER 0)
    list(APPEND cut "(" -size ${GAP}x1 xc:black ")")
  endif()
endforeach()
if(GAP GREATER 0)
  list(REMOVE_AT cut -1 -2 -3 -4 -5)  # no gap after the last piece
endif()
set(side ${pieces_width})
if(pieces_height GREATER side)
  set(side ${pieces_height})
endif()
# A square smaller than the window's 48x48 icon is padded (still centred)
# to a side that 48 is a whole number of, so that icon is the screen's own
# pixels, each made a square of them, and nothing is blended: 45 dots of
# whole cells become a square of 48, 23 one of 24.
if(side LESS 48)
  math(EXPR rest "48 % ${side}")
  while(NOT rest EQUAL 0)
    math(EXPR side "${side} + 1")
    math(EXPR rest "48 % ${side}")
  endwhile()
endif()

file(MAKE_DIRECTORY "${OUT_DIR}")
set(screen "${OUT_DIR}/${PROGRAM}-screen.png")
set(until_option)
if(UNTIL)
  set(until_option --until "${UNTIL}")
endif()
execute_process(
  COMMAND "${REPLAY}" "${PROGRAM}" --keys "${KEYS}" ${until_option} --png-out "${screen}"
  RESULT_VARIABLE status ERROR_VARIABLE errors)
# 124: stopped at the time limit or waiting for keys, where the picture is taken.
if(NOT (status EQUAL 0 OR status EQUAL 124) OR NOT EXISTS "${screen}")
  message(FATAL_ERROR "icon.cmake: replay ${PROGRAM} failed (${status}): ${errors}")
endif()

foreach(size ${SIZES})
  set(out_dir "${OUT_DIR}/${size}x${size}/apps")
  file(MAKE_DIRECTORY "${out_dir}")
  # Whole-number scaling keeps the pixels sharp; only the last fractional
  # step (or a reduction) is smoothed, as the window does. The pieces are
  # centred on a black square.
  math(EXPR factor "${size} / ${side}")
  set(steps ${cut} -delete 0 -background black -gravity center +append -extent ${side}x${side})
  if(factor GREATER 1)
    math(EXPR percent "${factor} * 100")
    list(APPEND steps -filter point -resize "${percent}%")
  endif()
  list(APPEND steps -filter triangle -resize "${size}x${size}!")
  # No time stamps in the file, so the same build gives the same icon.
  execute_process(
    COMMAND "${CONVERT}" "${screen}" ${steps} -strip -define png:exclude-chunks=date,time
            "PNG24:${out_dir}/${PROGRAM}.png"
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "icon.cmake: making the ${PROGRAM} icon of ${size} failed: ${errors}")
  endif()
endforeach()
file(REMOVE "${screen}")
