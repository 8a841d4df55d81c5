# Pattern set tools of the command-line tool: importing the pattern sets of
# TeX and of office suites, and exception words, with the tool's encodings,
# messages and files that they share. Included by cli/CMakeLists.txt.
add_library(syllabix_pattern_tools STATIC
  ${CMAKE_CURRENT_LIST_DIR}/exception_words.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_import.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_encoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_messages.cpp
)
target_link_libraries(syllabix_pattern_tools PUBLIC syllabix_engine)
target_include_directories(syllabix_pattern_tools PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(syllabix_cli_lib PUBLIC syllabix_pattern_tools)
