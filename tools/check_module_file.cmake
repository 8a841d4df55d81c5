# Checks the form of a built Windows module with objdump -p: a PE32 DLL for
# i386, exporting by name exactly the expected functions (plain names, no
# __stdcall decoration, nothing unnamed), and importing from exactly the
# expected DLLs (so no runtime DLL of the compiler is needed beside it).
# When the export list names its library (LIBRARY syllabix.x32), the file
# and its export directory must carry that name.
#
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DMODULE=build/windows/syllabix.x32
#         -DEXPORT_LIST=syllabix.def -DIMPORTS=KERNEL32.dll,USER32.dll,msvcrt.dll
#         [-DEXPORTS=name,...] -P tools/check_module_file.cmake
#
# IMPORTS and EXPORTS are lists separated by commas or semicolons.
# The expected exports are the names of EXPORT_LIST (a .def file: the first
# word of each line of its EXPORTS section), or EXPORTS; with both given the
# two must agree. DLL names are compared without regard to case, as Windows
# does.
cmake_minimum_required(VERSION 3.16)

set(problems "")
macro(problem text)
  string(APPEND problems "  ${text}\n")
endmacro()

foreach(required OBJDUMP MODULE IMPORTS)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "check_module_file: ${required} is not given")
  endif()
endforeach()
string(REPLACE "," ";" IMPORTS "${IMPORTS}")
if(DEFINED EXPORTS)
  string(REPLACE "," ";" EXPORTS "${EXPORTS}")
endif()
if(NOT EXISTS "${MODULE}")
  message(FATAL_ERROR "check_module_file: ${MODULE} does not exist")
endif()

# Names of the EXPORTS section of a .def file: "name", "name = internal",
# "name@8", "name @1 NONAME"; ';' starts a comment. The name of its LIBRARY
# line, if any, goes to library_out.
function(names_of_export_list path out library_out)
  file(STRINGS "${path}" lines)
  set(names "")
  set(library "")
  set(inside OFF)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ";.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^LIBRARY[ \t]+\"?([^\" \t]+)")
      set(library "${CMAKE_MATCH_1}")
    endif()
    if(line MATCHES "^(LIBRARY|NAME|DESCRIPTION|STACKSIZE|HEAPSIZE|SECTIONS|VERSION|IMPORTS)([ \t]|$)")
      set(inside OFF)
    elseif(line MATCHES "^EXPORTS([ \t]+(.*))?$")
      set(inside ON)
      set(line "${CMAKE_MATCH_2}")
    endif()
    if(inside AND NOT line STREQUAL "" AND line MATCHES "^([A-Za-z_?][A-Za-z0-9_?$]*)")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
  set(${library_out} "${library}" PARENT_SCOPE)
endfunction()

set(expected_exports "")
set(expected_library "")
if(DEFINED EXPORT_LIST AND NOT EXPORT_LIST STREQUAL "")
  if(NOT EXISTS "${EXPORT_LIST}")
    message(FATAL_ERROR "check_module_file: export list ${EXPORT_LIST} does not exist")
  endif()
  names_of_export_list("${EXPORT_LIST}" expected_exports expected_library)
  if(DEFINED EXPORTS)
    set(listed ${expected_exports})
    set(wanted ${EXPORTS})
    list(SORT listed)
    list(SORT wanted)
    if(NOT listed STREQUAL wanted)
      problem("${EXPORT_LIST} lists [${expected_exports}], expected [${EXPORTS}]")
    endif()
  endif()
elseif(DEFINED EXPORTS)
  set(expected_exports ${EXPORTS})
else()
  message(FATAL_ERROR "check_module_file: give EXPORT_LIST or EXPORTS")
endif()

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}"
  OUTPUT_VARIABLE dump ERROR_VARIABLE dump_errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check_module_file: ${OBJDUMP} -p ${MODULE} failed (${status}): ${dump_errors}")
endif()

# The form of the file.
if(NOT dump MATCHES "file format pei-i386")
  problem("not a PE image for i386")
endif()
if(NOT dump MATCHES "\nMagic[ \t]+010b[ \t]+\\(PE32\\)")
  problem("optional header is not PE32")
endif()
if(NOT dump MATCHES "\nCharacteristics[ \t]+0x[0-9a-fA-F]+\n([ \t]+[^\n]*\n)*[ \t]+DLL\n")
  problem("not marked as a DLL")
endif()

# One line per entry; objdump's output holds no semicolons that matter.
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" dump_lines "${dump}")

set(imports "")
set(exports "")
set(export_name "")
set(exports_counted "")
set(in_names OFF)
foreach(line IN LISTS dump_lines)
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" dll)
    list(APPEND imports "${dll}")
  elseif(line MATCHES "^Name[ \t]+[0-9a-fA-F]+ (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" export_name)
  elseif(exports_counted STREQUAL "" AND line MATCHES "^[ \t]*Export Address Table[ \t]+([0-9a-fA-F]+)$")
    # The first such line is the count ("Number in:"), the second an address.
    set(exports_counted "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names ON)
  elseif(in_names AND line MATCHES "^[ \t]+\\[[ 0-9]+\\] (.+)$")
    list(APPEND exports "${CMAKE_MATCH_1}")
  else()
    set(in_names OFF)
  endif()
endforeach()

# Exports: exactly the expected names, each once.
foreach(name IN LISTS exports)
  if(NOT name IN_LIST expected_exports)
    problem("unexpected export ${name}")
  endif()
endforeach()
foreach(name IN LISTS expected_exports)
  if(NOT name IN_LIST exports)
    problem("missing export ${name}")
  endif()
endforeach()
list(LENGTH exports named_count)
set(unique_exports ${exports})
list(REMOVE_DUPLICATES unique_exports)
list(LENGTH unique_exports unique_count)
if(NOT unique_count EQUAL named_count)
  problem("an export name appears twice: [${exports}]")
endif()
if(NOT exports_counted STREQUAL "")
  math(EXPR address_count "0x${exports_counted}")
  if(NOT address_count EQUAL named_count)
    problem("${address_count} exported addresses but ${named_count} export names")
  endif()
endif()

# The library's name, in the file name and in the export directory.
if(NOT expected_library STREQUAL "")
  get_filename_component(file_name "${MODULE}" NAME)
  if(NOT file_name STREQUAL expected_library)
    problem("the file is named ${file_name}, the export list names ${expected_library}")
  endif()
  if(NOT export_name STREQUAL expected_library)
    problem("the export directory names \"${export_name}\", the export list ${expected_library}")
  endif()
endif()

# Imports: exactly the expected DLLs.
string(TOLOWER "${imports}" imports_folded)
string(TOLOWER "${IMPORTS}" expected_folded)
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" folded)
  if(NOT folded IN_LIST expected_folded)
    problem("imports from ${dll}")
  endif()
endforeach()
foreach(dll IN LISTS IMPORTS)
  string(TOLOWER "${dll}" folded)
  if(NOT folded IN_LIST imports_folded)
    problem("does not import from ${dll}")
  endif()
endforeach()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${MODULE}:\n${problems}exports: [${exports}]\nimports: [${imports}]")
endif()
message(STATUS "${MODULE}: PE32 DLL for i386, exports [${exports}], imports [${imports}]")
