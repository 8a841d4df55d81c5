# Tests of the pattern set tools. Included by tests/cli/CMakeLists.txt.
if(NOT TARGET syllabix_pattern_tools)
  return()
endif()
set(SYLLABIX_HYPH_UTF8_DIR "" CACHE PATH
  "hyph-utf8 patterns directory of texlive-lang-german; empty: derived from SYLLABIX_DEHYPHT_TEX")
set(syllabix_hyph_utf8 "${SYLLABIX_HYPH_UTF8_DIR}")
if(syllabix_hyph_utf8 STREQUAL "" AND NOT SYLLABIX_DEHYPHT_TEX STREQUAL "")
  # .../texmf-dist/tex/generic/dehyph/dehypht.tex -> .../texmf-dist/tex/generic/hyph-utf8/patterns
  get_filename_component(syllabix_generic "${SYLLABIX_DEHYPHT_TEX}" DIRECTORY)
  get_filename_component(syllabix_generic "${syllabix_generic}" DIRECTORY)
  set(syllabix_hyph_utf8 "${syllabix_generic}/hyph-utf8/patterns")
endif()
set(SYLLABIX_HYPHEN_DE_DIC /usr/share/hyphen/hyph_de_DE.dic CACHE FILEPATH "hyph_de_DE.dic from hyphen-de")
set(SYLLABIX_NGERMAN_WORDS /usr/share/dict/ngerman CACHE FILEPATH "ngerman word list from wngerman")

syllabix_test(pattern_import_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pattern_import_test.cpp
  LIBRARIES syllabix_pattern_tools)
target_compile_definitions(pattern_import_test PRIVATE
  SYLLABIX_HYPH_UTF8_DIR="${syllabix_hyph_utf8}"
  SYLLABIX_HYPHEN_DE_DIC="${SYLLABIX_HYPHEN_DE_DIC}"
  SYLLABIX_NGERMAN_WORDS="${SYLLABIX_NGERMAN_WORDS}")

syllabix_test(exception_words_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exception_words_test.cpp
  LIBRARIES syllabix_pattern_tools)
target_compile_definitions(exception_words_test PRIVATE
  SYLLABIX_NGERMAN_WORDS="${SYLLABIX_NGERMAN_WORDS}")

# The built program with the pattern set tools.
if(TARGET syllabix_cli)
  syllabix_test(pattern_tools_program_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pattern_tools_program_test.cpp
    LIBRARIES syllabix_pattern_tools)
  target_compile_definitions(pattern_tools_program_test PRIVATE
    SYLLABIX_CLI="$<TARGET_FILE:syllabix_cli>"
    SYLLABIX_HYPH_UTF8_DIR="${syllabix_hyph_utf8}"
    SYLLABIX_HYPHEN_DE_DIC="${SYLLABIX_HYPHEN_DE_DIC}")
  add_dependencies(pattern_tools_program_test syllabix_cli)
endif()
