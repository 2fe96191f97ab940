# The list of programs (SUITE_PROGRAM_LIST in the top CMakeLists.txt) read
# into variables, what each program's own CMakeLists.txt says of itself, and
# the files made from both for the tools and scripts outside CMake.

# Sets SUITE_PROGRAMS (the names, in list order) and, for each NAME,
# SUITE_PROGRAM_<NAME>_CATEGORIES (';'-separated), _KIND, _ABOUT,
# _PICTURE_KEYS and _PICTURE_UNTIL. A line that does not fit stops the
# configuration with the line in the message.
macro(suite_read_program_list)
  set(SUITE_PROGRAMS)
  foreach(line IN LISTS SUITE_PROGRAM_LIST)
    string(REPLACE "|" ";" fields "${line}")
    list(LENGTH fields count)
    if(NOT count EQUAL 6)
      message(FATAL_ERROR "SUITE_PROGRAM_LIST: '${line}' has ${count} fields, not 6 "
                          "(name|categories|kind|about|picture keys|picture until); "
                          "a field may not hold '|' or ';'")
    endif()
    list(GET fields 0 name)
    if(NOT name MATCHES "^[a-z][a-z0-9]*$")
      message(FATAL_ERROR "SUITE_PROGRAM_LIST: program name '${name}' is not lower-case letters and digits")
    endif()
    if(name IN_LIST SUITE_PROGRAMS)
      message(FATAL_ERROR "SUITE_PROGRAM_LIST: ${name} is listed twice")
    endif()
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${name}/main.cpp OR NOT EXISTS ${PROJECT_SOURCE_DIR}/${name}/${name}.6.in)
      message(FATAL_ERROR "SUITE_PROGRAM_LIST: ${name} needs the folder ${name}/ with main.cpp and its manual page ${name}.6.in")
    endif()
    list(APPEND SUITE_PROGRAMS ${name})
    list(GET fields 1 categories)
    string(REPLACE "," ";" SUITE_PROGRAM_${name}_CATEGORIES "${categories}")
    list(GET fields 2 SUITE_PROGRAM_${name}_KIND)
    list(GET fields 3 SUITE_PROGRAM_${name}_ABOUT)
    list(GET fields 4 SUITE_PROGRAM_${name}_PICTURE_KEYS)
    list(GET fields 5 SUITE_PROGRAM_${name}_PICTURE_UNTIL)
    if(NOT SUITE_PROGRAM_${name}_PICTURE_UNTIL MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SUITE_PROGRAM_LIST: ${name}'s picture time '${SUITE_PROGRAM_${name}_PICTURE_UNTIL}' is not a number")
    endif()
  endforeach()
  if(NOT SUITE_PROGRAMS)
    message(FATAL_ERROR "SUITE_PROGRAM_LIST is empty")
  endif()
  unset(fields)
  unset(count)
  unset(name)
  unset(categories)
endmacro()

# Called by a program's own CMakeLists.txt, after it has made its targets:
#   suite_program(NAME CLASS ns::Class HEADER folder/header.h
#                 [ICON_KEYS keys] [ICON_UNTIL units] [ICON_PIECES WxH+X+Y...] [ICON_GAP pixels])
# CLASS (declared in HEADER) is the program object the replay tool runs.
# The icons are the pieces of the program's screen after ICON_KEYS (by
# default its picture's keys and time), set side by side ICON_GAP pixels
# apart and scaled to each icon size (packaging/icon.cmake: the 48x48 one by
# a whole number); by default the screen's middle square.
function(suite_program name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "CLASS;HEADER;ICON_KEYS;ICON_UNTIL;ICON_GAP" "ICON_PIECES")
  if(NOT ARG_CLASS OR NOT ARG_HEADER)
    message(FATAL_ERROR "suite_program(${name}): CLASS and HEADER are needed")
  endif()
  if(NOT TARGET ${name} OR NOT TARGET ${name}_lib)
    message(FATAL_ERROR "suite_program(${name}): make the targets ${name} and ${name}_lib first")
  endif()
  if(NOT DEFINED ARG_ICON_KEYS)
    set(ARG_ICON_KEYS "${SUITE_PROGRAM_${name}_PICTURE_KEYS}")
    if(NOT DEFINED ARG_ICON_UNTIL)
      set(ARG_ICON_UNTIL "${SUITE_PROGRAM_${name}_PICTURE_UNTIL}")
    endif()
  endif()
  if(NOT ARG_ICON_PIECES)
    set(ARG_ICON_PIECES 400x400+120+40)
  endif()
  if(NOT ARG_ICON_GAP)
    set(ARG_ICON_GAP 0)
  endif()
  set_target_properties(${name} PROPERTIES
    SUITE_CLASS "${ARG_CLASS}" SUITE_HEADER "${ARG_HEADER}"
    SUITE_ICON_KEYS "${ARG_ICON_KEYS}" SUITE_ICON_UNTIL "${ARG_ICON_UNTIL}"
    SUITE_ICON_PIECES "${ARG_ICON_PIECES}" SUITE_ICON_GAP "${ARG_ICON_GAP}")
endfunction()

# A value as a JSON string.
function(suite_json_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# build/programs.txt: the names, one a line, for shell scripts.
# build/programs.json: every field of the list, for scripts and the browser
# tests: [{"name", "categories": [...], "kind", "about", "pictureKeys", "pictureUntil"}].
function(suite_write_program_files)
  set(names "")
  set(entries "")
  foreach(name ${SUITE_PROGRAMS})
    if(NOT TARGET ${name})
      message(FATAL_ERROR "${name}/CMakeLists.txt makes no target ${name}")
    endif()
    get_target_property(class ${name} SUITE_CLASS)
    if(NOT class)
      message(FATAL_ERROR "${name}/CMakeLists.txt does not call suite_program(${name} CLASS ... HEADER ...)")
    endif()
    string(APPEND names "${name}\n")
    set(categories "")
    foreach(category ${SUITE_PROGRAM_${name}_CATEGORIES})
      suite_json_string(quoted "${category}")
      list(APPEND categories "${quoted}")
    endforeach()
    string(JOIN ", " categories ${categories})
    suite_json_string(kind "${SUITE_PROGRAM_${name}_KIND}")
    suite_json_string(about "${SUITE_PROGRAM_${name}_ABOUT}")
    suite_json_string(keys "${SUITE_PROGRAM_${name}_PICTURE_KEYS}")
    list(APPEND entries "  {\"name\": \"${name}\", \"categories\": [${categories}], \"kind\": ${kind},\n   \"about\": ${about},\n   \"pictureKeys\": ${keys}, \"pictureUntil\": ${SUITE_PROGRAM_${name}_PICTURE_UNTIL}}")
  endforeach()
  string(JOIN ",\n" entries ${entries})
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/programs.txt CONTENT "${names}" @ONLY)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/programs.json CONTENT "[\n${entries}\n]\n" @ONLY)
endfunction()

# What a program's icon shows, as its CMakeLists.txt gave suite_program:
# sets icon_KEYS, icon_UNTIL, icon_PIECES and icon_GAP here (empty when not
# given), for the command lines of packaging/icon.cmake.
function(suite_icon_settings program)
  foreach(property KEYS UNTIL PIECES GAP)
    get_target_property(value ${program} SUITE_ICON_${property})
    if(NOT value)
      set(value "")
    endif()
    set(icon_${property} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()
