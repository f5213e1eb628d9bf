#pragma once
// Whether memory is what a library's failure was about: libraries that run
// out of it (SQLite under PROJ, the dynamic loader) often say something
// else ("Cannot find coordinate operations", "failed to map segment").

namespace r326 {

// Bytes a process near its end of memory can no longer get at once: the
// headroom probed.
inline constexpr unsigned long kMemoryHeadroomBytes = 16ul * 1024 * 1024;

// True when kMemoryHeadroomBytes cannot be allocated now (the block is
// freed at once, never touched): a failure just before was most likely
// one of memory. Without a memory limit it is false.
bool MemoryRunsShort();

}  // namespace r326
