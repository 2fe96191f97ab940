# Writes OUT (a C++ source) with the gamepad buttons of every program in the
# controls table JSON (web/controls.json, which the pages read too):
#   suite_pad_table(JSON OUT)
# A key is named as in a replay key script: one character, or a named key.
function(suite_pad_table json out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${json})
  file(READ ${json} table)
  set(named esc:27 enter:13 space:32 bs:8 tab:9)
  set(extended up:72 down:80 left:75 right:77 home:71 end:79 pgup:73 pgdn:81 ins:82 del:83
      f1:59 f2:60 f3:61 f4:62 f5:63 f6:64 f7:65 f8:66 f9:67 f10:68)
  string(JSON programs LENGTH "${table}" programs)
  math(EXPR last "${programs} - 1")
  set(entries "")
  foreach(i RANGE ${last})
    string(JSON program MEMBER "${table}" programs ${i})
    set(keys "")
    foreach(button a b x y back start)
      string(JSON name ERROR_VARIABLE missing GET "${table}" programs ${program} gamepad ${button})
      set(key "{}")
      if(missing)
        set(key "{}")
      elseif(name STREQUAL "ctrl-break")
        set(key "{PadKey::Kind::Break, {}}")
      else()
        string(LENGTH "${name}" length)
        set(found "")
        foreach(pair ${named})
          if(pair MATCHES "^${name}:([0-9]+)$")
            set(key "{PadKey::Kind::Key, Key::character(${CMAKE_MATCH_1})}")
            set(found yes)
          endif()
        endforeach()
        foreach(pair ${extended})
          if(pair MATCHES "^${name}:([0-9]+)$")
            set(key "{PadKey::Kind::Key, Key::scan(${CMAKE_MATCH_1})}")
            set(found yes)
          endif()
        endforeach()
        if(NOT found AND length EQUAL 1)
          string(HEX "${name}" hex)
          math(EXPR code "0x${hex}")
          if(code LESS 32 OR code GREATER 126)
            message(FATAL_ERROR "${json}: ${program}'s gamepad ${button}: '${name}' is no key")
          endif()
          set(key "{PadKey::Kind::Key, Key::character(${code})}")
          set(found yes)
        endif()
        if(NOT found)
          message(FATAL_ERROR "${json}: ${program}'s gamepad ${button}: '${name}' is no key")
        endif()
      endif()
      string(APPEND keys "${key}, ")
    endforeach()
    string(APPEND entries "    {\"${program}\", {{${keys}}}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "// Made by platform/host/pad_table.cmake from web/controls.json: do not edit.
#include <utility>

#include \"platform/host/pad_keys.h\"

namespace plat::pad {
namespace {

// A, B, X, Y, Back, Start
const std::pair<std::string_view, ProgramButtons> kPrograms[] = {
${entries}};

}  // namespace

const ProgramButtons* buttonsFor(std::string_view program) {
    for (const auto& [name, buttons] : kPrograms) {
        if (name == program) return &buttons;
    }
    return nullptr;
}

}  // namespace plat::pad
" @ONLY)
endfunction()
