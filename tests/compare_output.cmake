# Runs HOST (through EMULATOR, when set) with ARGS and INPUT and compares its
# standard output with the file EXPECTED: byte for byte, or, when COMPARE is
# set, with that command run as COMPARE EXPECTED ACTUAL. Fails on a non-zero
# exit or any difference.
execute_process(
  COMMAND ${EMULATOR} ${HOST} ${ARGS} ${INPUT}
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${HOST} exited with ${status}: ${errors}")
endif()

if(COMPARE)
  get_filename_component(name ${INPUT} NAME_WE)
  set(actual_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.actual.jsonl)
  file(WRITE ${actual_file} "${actual}")
  execute_process(COMMAND ${COMPARE} ${EXPECTED} ${actual_file}
    OUTPUT_VARIABLE differences RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "output differs from ${EXPECTED}:\n${differences}")
  endif()
  return()
endif()

file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}\n--- got ---\n${actual}--- expected ---\n${expected}")
endif()
