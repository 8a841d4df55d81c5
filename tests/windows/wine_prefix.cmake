# Sets up the wine prefix of the Windows tests, once: wineboot -i, then wait
# until wineserver has written the registry. The caller's environment names
# the prefix (WINEPREFIX) and keeps wine quiet and without a display.
#
#   cmake -DWINEBOOT=wineboot -DWINESERVER=wineserver -DPREFIX=dir -P wine_prefix.cmake
if(NOT "$ENV{WINEPREFIX}" STREQUAL "${PREFIX}")
  message(FATAL_ERROR "wine_prefix: WINEPREFIX is \"$ENV{WINEPREFIX}\", expected ${PREFIX}")
endif()
if(EXISTS "${PREFIX}/system.reg")
  message(STATUS "wine prefix ${PREFIX} is ready")
  return()
endif()
execute_process(COMMAND "${WINEBOOT}" -i RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wine_prefix: wineboot -i failed (${status})")
endif()
execute_process(COMMAND "${WINESERVER}" -w RESULT_VARIABLE status)
if(NOT EXISTS "${PREFIX}/system.reg")
  message(FATAL_ERROR "wine_prefix: wineboot left no registry in ${PREFIX}")
endif()
message(STATUS "wine prefix ${PREFIX} set up")
