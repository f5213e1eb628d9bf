# Checks the plug-in DLL's tables with objdump -p: the export table holds
# exactly "_InsertRecsFromTxt" and "_GetHelpFileName"; from HOST_LIBRARY it
# imports exactly SetHCurCdp(unsigned long), ImpPolRec and
# ImpPolData::EmptyAll, by their GCC names.
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed")
endif()

# Square brackets would upset CMake's lists: show them as angle brackets.
string(REPLACE "[" "<" dump "${dump}")
string(REPLACE "]" ">" dump "${dump}")
string(REGEX MATCH "<Ordinal/Name Pointer> Table[^\n]*\n(([ \t]+<[^\n]*\n)*)" table "${dump}")
string(REGEX MATCHALL "> [^\n]+" rows "${CMAKE_MATCH_1}")
set(exports "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^> " "" name "${row}")
  list(APPEND exports "${name}")
endforeach()
list(SORT exports)
if(NOT exports STREQUAL "_GetHelpFileName;_InsertRecsFromTxt")
  message(FATAL_ERROR "exports are '${exports}', not exactly _GetHelpFileName and _InsertRecsFromTxt")
endif()

string(FIND "${dump}" "DLL Name: ${HOST_LIBRARY}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no imports from ${HOST_LIBRARY}")
endif()
string(SUBSTRING "${dump}" ${at} -1 imports)
string(REGEX REPLACE "\n\n.*" "" imports "${imports}")
# Rows of the import list are "<vma> <hint> <name>" under the DLL name.
string(REGEX MATCHALL "\n[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+[_A-Za-z][_A-Za-z0-9]*" rows "${imports}")
set(names "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+" "" name "${row}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
set(expected _Z10SetHCurCdpm _Z9ImpPolRecR8TBDEGridR10ImpPolDatab _ZN10ImpPolData8EmptyAllEv)
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "imports from ${HOST_LIBRARY} are '${names}', not exactly '${expected}':\n${imports}")
endif()
message(STATUS "exports: ${exports}; imports from ${HOST_LIBRARY} by name")
