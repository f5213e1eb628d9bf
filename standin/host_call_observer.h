#pragma once
// The host side of the host import library: what the host can read back,
// and a hook through which a caller (a test, a checking tool) sees every
// call that crosses the boundary, in order.

#include <cstdint>

#include "host/bde_grid.h"
#include "host/host_api.h"
#include "host/imp_pol_data.h"

namespace r326 {

// Receives each call of the host import library and of the grid's
// end-of-import operations. Every handler does nothing unless overridden.
class HOST_IMPORT_API THostCallObserver {
public:
    virtual void OnSetHCurCdp(unsigned long /*hCurCdp*/) {}
    // Called before the record is emptied.
    virtual void OnEmptyAll(const ImpPolData& /*record*/) {}
    // Called before the grid receives the record.
    virtual void OnImpPolRec(const TBDEGrid& /*grid*/, const ImpPolData& /*record*/,
                             bool /*bounded*/) {}
    virtual void OnFinishImport(const TBDEGrid& /*grid*/) {}
    virtual void OnRefreshView(const TBDEGrid& /*grid*/) {}

protected:
    ~THostCallObserver() = default;
};

// Installs `observer` (nullptr: none) and gives the one it replaces.
HOST_IMPORT_API THostCallObserver* SetHostCallObserver(THostCallObserver* observer);

// The observer installed now, or nullptr.
HOST_IMPORT_API THostCallObserver* HostCallObserver();

// The value of the last SetHCurCdp call; 0 before the first.
HOST_IMPORT_API unsigned long HostCurCdp();

}  // namespace r326
