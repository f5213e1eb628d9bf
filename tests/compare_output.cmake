# Runs HOST with ARGS and INPUT, and compares its standard output with the
# file EXPECTED byte for byte. Fails on a non-zero exit or any difference.
execute_process(
  COMMAND ${HOST} ${ARGS} ${INPUT}
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${HOST} exited with ${status}: ${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}\n--- got ---\n${actual}--- expected ---\n${expected}")
endif()
