# The benchmark of a large imported set beside libhyphen's dictionary load.
# Included by bench/CMakeLists.txt after the engine benchmark's checks, in the
# native build only (no 32-bit libbenchmark and libhyphen).
if(NOT TARGET syllabix_pattern_tools OR CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()
find_package(benchmark REQUIRED)
find_path(SYLLABIX_HYPHEN_INCLUDE hyphen.h)
find_library(SYLLABIX_HYPHEN_LIBRARY NAMES libhyphen.a hyphen)
if(NOT SYLLABIX_HYPHEN_INCLUDE OR NOT SYLLABIX_HYPHEN_LIBRARY)
  message(FATAL_ERROR "libhyphen not found (Debian package libhyphen-dev)")
endif()

add_executable(large_set_benchmark ${CMAKE_CURRENT_LIST_DIR}/large_set_benchmark.cpp)
target_include_directories(large_set_benchmark PRIVATE ${SYLLABIX_HYPHEN_INCLUDE})
target_link_libraries(large_set_benchmark PRIVATE
  syllabix_pattern_tools syllabix_engine ${SYLLABIX_HYPHEN_LIBRARY} benchmark::benchmark)
