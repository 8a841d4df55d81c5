# Checks that a native shared library defines exactly the expected dynamic
# symbols, as listed by nm -D --defined-only; anything else would be a leak
# through the version script.
#
#   cmake -DNM=nm -DMODULE=libsyllabix.so "-DEXPORTS=a;b" -P check_native_exports.cmake
cmake_minimum_required(VERSION 3.16)

execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D --defined-only ${MODULE} failed (${status}): ${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(defined "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(sorted_defined ${defined})
set(sorted_expected ${EXPORTS})
list(SORT sorted_defined)
list(SORT sorted_expected)
if(NOT sorted_defined STREQUAL sorted_expected)
  message(FATAL_ERROR "${MODULE} defines [${sorted_defined}], expected [${sorted_expected}]")
endif()
message(STATUS "${MODULE} defines [${sorted_defined}]")
