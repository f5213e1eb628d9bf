#pragma once
// TRecordGrid: the host's concrete grid. It keeps a copy of every record
// handed to it as a row, and shows the end of an import through its state.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/bde_grid.h"
#include "host/host_api.h"
#include "host/imp_pol_data.h"

namespace r326 {

class HOST_IMPORT_API TRecordGrid final : public TBDEGrid {
public:
    explicit TRecordGrid(std::uint32_t lineLimit = 0) : TBDEGrid(lineLimit) {}

    // Marks the import finished; rows that arrive later are still kept,
    // and counted in RowsAfterFinish.
    void FinishImport() override;
    // Counts a redraw of the view.
    void RefreshView() override;
    // Appends a copy of `record` as a new row.
    void InsertPolRow(const ImpPolData& record, bool bounded) override;

    // Empties the grid for another import, keeping the room its rows took.
    void Clear();
    // Makes room for `rows` rows at once.
    void Reserve(std::size_t rows) { rows_.reserve(rows); }

    const std::vector<ImpPolData>& Rows() const { return rows_; }
    bool ImportFinished() const { return finishCount_ > 0; }
    std::size_t FinishCount() const { return finishCount_; }
    std::size_t RefreshCount() const { return refreshCount_; }
    std::size_t RowsAfterFinish() const { return rowsAfterFinish_; }

private:
    std::vector<ImpPolData> rows_;
    std::size_t finishCount_ = 0;
    std::size_t refreshCount_ = 0;
    std::size_t rowsAfterFinish_ = 0;
};

}  // namespace r326
