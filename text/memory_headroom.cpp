/*
 * Judges memory by one trial malloc, whose null result free accepts.
 */
#include "text/memory_headroom.h"

#include <cstdlib>

namespace r326 {

bool MemoryRunsShort()
{
    void* probe = std::malloc(kMemoryHeadroomBytes);
    std::free(probe);
    return probe == nullptr;
}

}  // namespace r326
