# Turns the built-in pattern list into a libhyphen dictionary with
# libhyphen's own substrings.pl. libhyphen applies only the pattern of the
# state its automaton reaches, so substrings.pl folds every pattern embedded
# in a longer one into it. The dictionary's header names the encoding
# (ISO8859-1) and both minimums (2).
#
#   cmake -DPERL=... -DSUBSTRINGS=... -DINPUT=... -DOUTPUT=... -DLOG=... -P prepare_hyphen_dictionary.cmake
foreach(var PERL SUBSTRINGS INPUT OUTPUT LOG)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "prepare_hyphen_dictionary: ${var} not given")
  endif()
endforeach()
if(NOT EXISTS "${INPUT}")
  # substrings.pl would quietly read hyphen.us instead.
  message(FATAL_ERROR "prepare_hyphen_dictionary: no pattern list at ${INPUT}")
endif()

file(REMOVE "${OUTPUT}")
execute_process(
  COMMAND "${PERL}" "${SUBSTRINGS}" "${INPUT}" "${OUTPUT}" ISO8859-1 2 2
  OUTPUT_FILE "${LOG}"
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS "${OUTPUT}")
  message(FATAL_ERROR "substrings.pl failed (${status}): ${errors}")
endif()

# Every pattern comes out again, and the states between them besides, so
# the dictionary is larger than the list.
file(SIZE "${INPUT}" listBytes)
file(SIZE "${OUTPUT}" dictionaryBytes)
if(NOT dictionaryBytes GREATER listBytes)
  message(FATAL_ERROR "substrings.pl gave ${dictionaryBytes} bytes for a list of ${listBytes}")
endif()
