#pragma once
// Linkage of the host import library's functions. The plug-in imports them by
// name from the host's shared library; the host library defines and exports them.

#if defined(_WIN32)
#  if defined(HOST_IMPORT_LIBRARY_BUILD)
#    define HOST_IMPORT_API __declspec(dllexport)
#  else
#    define HOST_IMPORT_API __declspec(dllimport)
#  endif
#else
#  define HOST_IMPORT_API __attribute__((visibility("default")))
#endif
