# The C++ runtime DLLs of the MinGW-w64 toolchain, copied beside the
# executables: the host, the host library and the plug-in share them.
set(R326_RUNTIME_DLLS libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
foreach(dll IN LISTS R326_RUNTIME_DLLS)
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE dll_path
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${dll_path}")
    message(FATAL_ERROR "the toolchain has no ${dll}")
  endif()
  file(COPY ${dll_path} DESTINATION ${CMAKE_BINARY_DIR}/bin)
endforeach()
