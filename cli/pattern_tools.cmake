# Pattern set tools of the command-line tool: importing the pattern sets of
# TeX and of office suites, and exception words. Included by cli/CMakeLists.txt.
add_library(syllabix_pattern_tools STATIC
  ${CMAKE_CURRENT_LIST_DIR}/exception_words.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_import.cpp
)
target_link_libraries(syllabix_pattern_tools PUBLIC syllabix_engine)
target_include_directories(syllabix_pattern_tools PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(syllabix_cli_lib PUBLIC syllabix_pattern_tools)
