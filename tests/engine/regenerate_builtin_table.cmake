# Regenerates the built-in pattern table from dehypht.tex and compares it
# with the committed one.
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "dehypht.tex not found at '${INPUT}': set SYLLABIX_DEHYPHT_TEX")
endif()
execute_process(COMMAND "${GENERATOR}" "${INPUT}" "${OUTPUT}" RESULT_VARIABLE generated)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "generator failed: ${generated}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}" "${COMMITTED}" RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "engine/builtin_patterns.cpp differs from what the generator makes of ${INPUT}")
endif()
