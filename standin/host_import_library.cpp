// The stand-in for the host import library: SetHCurCdp, ImpPolData::EmptyAll
// and ImpPolRec as the plug-in imports them, plus the host's view of them.

#include "host/host_import_library.h"

#include <cstring>

#include "standin/host_call_observer.h"

namespace {

unsigned long currentCdp = 0;
r326::THostCallObserver* observer = nullptr;

}  // namespace

namespace r326 {

THostCallObserver* SetHostCallObserver(THostCallObserver* newObserver)
{
    THostCallObserver* previous = observer;
    observer = newObserver;
    return previous;
}

THostCallObserver* HostCallObserver()
{
    return observer;
}

unsigned long HostCurCdp()
{
    return currentCdp;
}

}  // namespace r326

void SetHCurCdp(unsigned long hCurCdp)
{
    if (observer) observer->OnSetHCurCdp(hCurCdp);
    currentCdp = hCurCdp;
}

void ImpPolData::EmptyAll()
{
    if (observer) observer->OnEmptyAll(*this);
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

void ImpPolRec(TBDEGrid& grid, ImpPolData& record, bool bounded)
{
    if (observer) observer->OnImpPolRec(grid, record, bounded);
    grid.InsertPolRow(record, bounded);
}
