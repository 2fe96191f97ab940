# Makes a program's icons from its own screen: runs it in the replay tool
# with a key script, crops a square of the picture and scales it to each size.
#   cmake -DREPLAY=... -DCONVERT=... -DPROGRAM=... -DKEYS=... [-DUNTIL=UNITS]
#         -DCROP=WxH+X+Y -DSIZES=48;256 -DOUT_DIR=... -P icon.cmake
# Writes OUT_DIR/SIZExSIZE/apps/PROGRAM.png for every size.
foreach(var REPLAY CONVERT PROGRAM CROP SIZES OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "icon.cmake: ${var} not set")
  endif()
endforeach()
if(NOT CROP MATCHES "^([0-9]+)x([0-9]+)\\+[0-9]+\\+[0-9]+$")
  message(FATAL_ERROR "icon.cmake: CROP '${CROP}' is not WxH+X+Y")
endif()
set(crop_width ${CMAKE_MATCH_1})
if(NOT crop_width EQUAL CMAKE_MATCH_2)
  message(FATAL_ERROR "icon.cmake: CROP '${CROP}' is not square")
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
  # step (or a reduction) is smoothed, as the window does.
  math(EXPR factor "${size} / ${crop_width}")
  set(steps -crop "${CROP}" +repage)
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
    message(FATAL_ERROR "icon.cmake: scaling the ${PROGRAM} icon to ${size} failed: ${errors}")
  endif()
endforeach()
file(REMOVE "${screen}")
