#pragma once
// The host import library: the functions that the plug-in imports by name
// from the host's shared library. ImpPolData::EmptyAll is declared with the
// record in imp_pol_data.h.

#include "host/bde_grid.h"
#include "host/host_api.h"
#include "host/imp_pol_data.h"

// Makes hCurCdp the host's current coordinate database for what follows.
// The import calls it once, first of all, with its own first argument (a
// 32-bit value, handed over unchanged).
HOST_IMPORT_API void SetHCurCdp(unsigned long hCurCdp);

// Inserts the observation in `record` into `grid`. `record` stays the
// caller's; `bounded` is the import's flag. Exceptions of the host pass
// through to the caller.
HOST_IMPORT_API void ImpPolRec(TBDEGrid& grid, ImpPolData& record, bool bounded);
