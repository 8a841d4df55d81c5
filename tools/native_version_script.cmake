# The version script of the native module, made at configure time from the
# export list, so that the five names live in syllabix.def alone:
#
#   syllabix_native_version_script(DEF file OUTPUT file [EXTRA name...])
#
# Exports the names of the .def's EXPORTS section (the first word of each
# entry; ';' starts a comment) and the EXTRA names, and keeps every other
# symbol local. Sets SYLLABIX_NATIVE_EXPORTS to the exported names.
function(syllabix_native_version_script)
  cmake_parse_arguments(ARG "" "DEF;OUTPUT" "EXTRA" ${ARGN})
  file(READ ${ARG_DEF} text)
  string(REGEX REPLACE ";[^\n]*" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(names "")
  set(inside OFF)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^EXPORTS([ \t]+(.*))?$")
      set(inside ON)
      set(line "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^(LIBRARY|NAME|DESCRIPTION|STACKSIZE|HEAPSIZE|SECTIONS|VERSION|IMPORTS)([ \t]|$)")
      set(inside OFF)
    endif()
    if(inside AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(names STREQUAL "")
    message(FATAL_ERROR "${ARG_DEF} exports nothing")
  endif()
  list(APPEND names ${ARG_EXTRA})

  get_filename_component(def_name ${ARG_DEF} NAME)
  set(script "/* Generated from ${def_name} by tools/native_version_script.cmake; do not edit. */\n{\n  global:\n")
  foreach(name IN LISTS names)
    string(APPEND script "    ${name};\n")
  endforeach()
  string(APPEND script "  local:\n    *;\n};\n")
  # Written through a copy, so that an unchanged script does not relink.
  file(WRITE ${ARG_OUTPUT}.new "${script}")
  configure_file(${ARG_OUTPUT}.new ${ARG_OUTPUT} COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_DEF})
  set(SYLLABIX_NATIVE_EXPORTS ${names} PARENT_SCOPE)
endfunction()
