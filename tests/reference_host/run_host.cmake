# One end-to-end case of the reference host: runs HOST (through EMULATOR,
# when set) with ARGS and checks its exit code against EXIT, its standard
# output against the file STDOUT (when given: byte for byte, or through
# COMPARE EXPECTED ACTUAL when COMPARE is set), and its standard error
# against the regular expression STDERR (when given). OUTPUT_FILE, when
# given, is removed first (with the column types beside a CSV file) and
# must then hold what STDOUT expects. STDIN,
# when given, is a file piped into standard input through cat; PRODUCER, a
# command whose output is piped in instead. WRAPPER is put before HOST (a
# program that runs it under limits). REDIRECT sends standard output to
# that file. ABSENT_FILE must not exist after the run.
if(DEFINED PRESET_FILE)
  file(WRITE ${PRESET_FILE} "already here\n")
elseif(DEFINED OUTPUT_FILE)
  string(REGEX REPLACE "\\.csv$" ".csvt" column_types ${OUTPUT_FILE})
  file(REMOVE ${OUTPUT_FILE} ${column_types})
endif()
set(pipe_in)
if(DEFINED STDIN)
  set(pipe_in COMMAND cat ${STDIN})
elseif(DEFINED PRODUCER)
  set(pipe_in COMMAND ${PRODUCER})
endif()
set(output OUTPUT_VARIABLE actual)
if(DEFINED REDIRECT)
  set(output OUTPUT_FILE ${REDIRECT})
endif()
execute_process(
  ${pipe_in}
  COMMAND ${EMULATOR} ${WRAPPER} ${HOST} ${ARGS}
  ${output}
  ERROR_VARIABLE errors
  RESULTS_VARIABLE statuses)
# The host's status: the last command of the pipe.
list(GET statuses -1 status)
if(NOT status EQUAL EXIT)
  message(FATAL_ERROR "exit ${status}, expected ${EXIT}\nstderr: ${errors}")
endif()
if(DEFINED STDERR AND NOT errors MATCHES "${STDERR}")
  message(FATAL_ERROR "stderr does not match '${STDERR}':\n${errors}")
endif()
if(DEFINED ABSENT_FILE AND EXISTS ${ABSENT_FILE})
  message(FATAL_ERROR "${ABSENT_FILE} is left behind")
endif()
if(DEFINED OUTPUT_FILE AND NOT DEFINED PRESET_FILE)
  file(READ ${OUTPUT_FILE} actual)
endif()
if(DEFINED STDOUT)
  if(COMPARE)
    set(actual_file ${CMAKE_CURRENT_BINARY_DIR}/${CASE}.actual)
    file(WRITE ${actual_file} "${actual}")
    execute_process(COMMAND ${COMPARE} ${STDOUT} ${actual_file}
      OUTPUT_VARIABLE differences RESULT_VARIABLE compared)
    if(NOT compared EQUAL 0)
      message(FATAL_ERROR "output differs from ${STDOUT}:\n${differences}")
    endif()
  else()
    file(READ ${STDOUT} expected)
    if(NOT actual STREQUAL expected)
      message(FATAL_ERROR "output differs from ${STDOUT}\n--- got ---\n${actual}--- expected ---\n${expected}")
    endif()
  endif()
endif()
