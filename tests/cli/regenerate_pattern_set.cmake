# Regenerates one of the named pattern sets from its hyph-utf8 .tex file (or
# builtin from the engine's table) and compares the source, the image and
# the packed image with the committed ones.
execute_process(COMMAND "${GENERATOR}" "${NAME}" "${INPUT}" "${OUTPUT}" "${OUTPUT_IMAGE}" "${OUTPUT_PACK}"
  RESULT_VARIABLE generated
  ERROR_VARIABLE report)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "generator failed: ${generated}\n${report}")
endif()
foreach(pair "${OUTPUT}|${COMMITTED}" "${OUTPUT_IMAGE}|${COMMITTED_IMAGE}" "${OUTPUT_PACK}|${COMMITTED_PACK}")
  string(REPLACE "|" ";" files "${pair}")
  list(GET files 0 made)
  list(GET files 1 committed)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${made}" "${committed}" RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${committed} differs from what the generator makes of ${INPUT}")
  endif()
endforeach()
