# Installs the build in BUILD_DIR into the scratch PREFIX, as a user would,
# and runs the installed tool on EXAMPLE: it must find its installed
# plug-in and write what EXPECTED holds. With MAN_PAGE set, the man page
# must be installed too.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_VARIABLE installed ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${installed}${errors}")
endif()
set(tool ${PREFIX}/bin/r326-import)
if(NOT EXISTS ${tool})
  message(FATAL_ERROR "no ${tool}")
endif()
# Run from elsewhere, so nothing but the installed places can be found.
execute_process(COMMAND ${tool} --quiet --format jsonl ${EXAMPLE}
  WORKING_DIRECTORY ${PREFIX}
  OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed tool failed (${status}): ${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "the installed tool wrote\n${actual}")
endif()
if(MAN_PAGE AND NOT EXISTS ${PREFIX}/${MAN_PAGE})
  message(FATAL_ERROR "no man page ${PREFIX}/${MAN_PAGE}")
endif()
