#pragma once
// The plug-in's two entry points, exported by the plain names
// "_InsertRecsFromTxt" and "_GetHelpFileName" (C linkage, no encoding of the
// argument types, caller-cleans-up convention). Nothing else is exported.
// This is the header a host reads to call the plug-in.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "host/bde_grid.h"

#if defined(_WIN32)
#  define R326_EXPORT extern "C" __attribute__((force_align_arg_pointer))
#  define R326_EXPORT_NAME(name)
#else
#  define R326_EXPORT extern "C" __attribute__((visibility("default")))
#  define R326_EXPORT_NAME(name) __asm__(name)
#endif

// Bytes the caller's buffer of GetHelpFileName must hold: "r326_quorvane.cpp"
// and its terminating zero.
inline constexpr std::size_t kHelpFileNameSize = 18;

// Copies the plug-in's help name "r326_quorvane.cpp" and its zero into
// `buffer` and returns `buffer`. The host passes no size: the buffer must
// hold kHelpFileNameSize (18) bytes.
R326_EXPORT char* GetHelpFileName(char* buffer) R326_EXPORT_NAME("_GetHelpFileName");

// Imports the Pentax R-326N download that `stream` holds, from where the
// host positioned it, into `grid`: one polar record per point block, handed
// to ImpPolRec. Calls SetHCurCdp(hCurCdp) first. When `bounded` is true the
// grid's line limit bounds the reads (tested only at the start of each pass);
// otherwise reading goes on to the end or failure of the stream. Closes with
// the grid's FinishImport then RefreshView. Reports nothing; the string
// argument is not used. Exceptions of the host import library pass through.
R326_EXPORT void InsertRecsFromTxt(std::uint32_t hCurCdp, TBDEGrid& grid, std::ifstream& stream,
                                   std::string unused, bool bounded)
    R326_EXPORT_NAME("_InsertRecsFromTxt");
