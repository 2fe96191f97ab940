# Makes an index picture with the native replay tool:
#   cmake -DREPLAY=... -DPROGRAM=... -DKEYS=... -DUNTIL=... -DOUT=... -P picture.cmake
# The replay stopping at its time limit (status 124) is the normal case.
file(REMOVE "${OUT}")
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${REPLAY}" "${PROGRAM}" --keys "${KEYS}" --until "${UNTIL}" --png-out "${OUT}"
                RESULT_VARIABLE status)
if(NOT EXISTS "${OUT}")
  message(FATAL_ERROR "replay ${PROGRAM} made no picture (status ${status})")
endif()
