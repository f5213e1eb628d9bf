/*
 * Keeps the imported rows and counts the calls that end an import, telling the installed observer
 * before each count changes.
 */
#include "standin/record_grid.h"

#include "standin/host_call_observer.h"

namespace r326 {

void TRecordGrid::FinishImport()
{
    if (THostCallObserver* observer = HostCallObserver()) observer->OnFinishImport(*this);
    ++finishCount_;
}

void TRecordGrid::RefreshView()
{
    if (THostCallObserver* observer = HostCallObserver()) observer->OnRefreshView(*this);
    ++refreshCount_;
}

void TRecordGrid::InsertPolRow(const ImpPolData& record, bool /*bounded*/)
{
    // Tested per row, so Clear must reset finishCount_ or the next import's rows would count as
    // late.
    if (ImportFinished()) ++rowsAfterFinish_;
    rows_.push_back(record);
}

void TRecordGrid::Clear()
{
    rows_.clear();
    finishCount_ = 0;
    refreshCount_ = 0;
    rowsAfterFinish_ = 0;
}

}  // namespace r326
