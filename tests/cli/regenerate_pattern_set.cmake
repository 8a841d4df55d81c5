# Regenerates one of the tool's named pattern sets from its hyph-utf8 .tex
# file and compares it with the committed table.
execute_process(COMMAND "${GENERATOR}" "${NAME}" "${INPUT}" "${OUTPUT}" RESULT_VARIABLE generated
  ERROR_VARIABLE report)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "generator failed: ${generated}\n${report}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}" "${COMMITTED}" RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} differs from what the generator makes of ${INPUT}")
endif()
