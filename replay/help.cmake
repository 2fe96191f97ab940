# The replay tool's help text (replay/help.txt) is the one source of its
# --help, of its manual page's synopsis, options and exit status, and of the
# README's usage block (a test holds the README to the tool's --help).

set(REPLAY_HELP_FILE ${CMAKE_CURRENT_LIST_DIR}/help.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${REPLAY_HELP_FILE})

# Sets OUT to the help text with @PROGRAMS@ replaced by the programs of the
# list (SUITE_PROGRAMS) and the tool's demo, that line wrapped at 78 columns.
function(replay_help_text out)
  file(READ ${REPLAY_HELP_FILE} text)
  string(JOIN ", " names ${SUITE_PROGRAMS})
  string(REGEX MATCH "[^\n]*@PROGRAMS@[^\n]*" line "${text}")
  string(REPLACE "@PROGRAMS@" "${names}, or demo (the tool's own small program)" long "${line}")
  string(REPLACE " " ";" words "${long}")
  set(wrapped "")
  set(current "")
  foreach(word IN LISTS words)
    string(LENGTH "${current} ${word}" width)
    if(current STREQUAL "")
      set(current "${word}")
    elseif(width GREATER 78)
      string(APPEND wrapped "${current}\n")
      set(current "${word}")
    else()
      string(APPEND current " ${word}")
    endif()
  endforeach()
  string(APPEND wrapped "${current}")
  string(REPLACE "${line}" "${wrapped}" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes OUT_HEADER: the help text and the version as C++ constants.
function(replay_help_header out_header)
  replay_help_text(text)
  file(CONFIGURE OUTPUT ${out_header} CONTENT
"#pragma once
// Made at configure time from replay/help.txt; @NAME@ stands for the tool's name.
namespace replay {
inline constexpr char kHelpText[] = R\"help(@text@)help\";
inline constexpr char kVersion[] = \"@PROJECT_VERSION@\";
}  // namespace replay
" @ONLY)
endfunction()

# Text for roff: backslashes and hyphens escaped, a leading dot or quote kept as text.
function(_replay_roff out line)
  string(REPLACE "\\" "\\e" line "${line}")
  string(REPLACE "-" "\\-" line "${line}")
  if(line MATCHES "^[.']")
    set(line "\\&${line}")
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Sets SYNOPSIS, OPTIONS and EXIT_STATUS (roff) for the manual page of the
# tool installed as NAME.
function(replay_help_man name synopsis options exit_status)
  replay_help_text(text)
  # Lists split at semicolons: keep the text's own out of the way.
  string(REPLACE ";" "@SEMICOLON@" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  _replay_roff(roff_name "${name}")
  set(part usage)
  set(syn "")
  set(opt "")
  set(status "")
  foreach(line IN LISTS lines)
    string(REPLACE "@SEMICOLON@" ";" line "${line}")
    if(line MATCHES "^Options:")
      set(part options)
      continue()
    elseif(line MATCHES "^Exit status: (.*)$")
      set(part status)
      set(line "${CMAKE_MATCH_1}")
    elseif(line STREQUAL "" AND NOT part STREQUAL "options")
      if(part STREQUAL "status")
        set(part done)
      endif()
      continue()
    endif()
    if(part STREQUAL "usage")
      if(line MATCHES "^(usage: |       )@NAME@ ?(.*)$")
        _replay_roff(rest "${CMAKE_MATCH_2}")
        string(APPEND syn ".B ${roff_name}\n${rest}\n.br\n")
      elseif(line MATCHES "^OUTPUTS: (.*)$")
        _replay_roff(rest "${CMAKE_MATCH_1}")
        string(APPEND syn ".IR OUTPUTS :\n${rest}\n")
      endif()
    elseif(part STREQUAL "options")
      if(line MATCHES "^  (-[^ ]+)( (.*))?$")
        _replay_roff(flag "${CMAKE_MATCH_1}")
        if(CMAKE_MATCH_3)
          string(APPEND opt ".TP\n.BI \"${flag} \" ${CMAKE_MATCH_3}\n")
        else()
          string(APPEND opt ".TP\n.B ${flag}\n")
        endif()
      elseif(line MATCHES "^      (.*)$")
        _replay_roff(body "${CMAKE_MATCH_1}")
        string(APPEND opt "${body}\n")
      endif()
    elseif(part STREQUAL "status")
      _replay_roff(body "${line}")
      string(APPEND status "${body}\n")
    endif()
  endforeach()
  set(${synopsis} "${syn}" PARENT_SCOPE)
  set(${options} "${opt}" PARENT_SCOPE)
  set(${exit_status} "${status}" PARENT_SCOPE)
endfunction()
