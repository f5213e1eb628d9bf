#pragma once
// A grid that keeps nothing and checks nothing: it only counts the records
// an import hands it, so a benchmark can tell that none was lost. What an
// import into it costs is the import itself, without the host's copy.

#include <cstddef>
#include <cstdint>

#include "host/bde_grid.h"
#include "host/imp_pol_data.h"

namespace r326 {

class NullGrid final : public TBDEGrid {
public:
    explicit NullGrid(std::uint32_t lineLimit = 0) : TBDEGrid(lineLimit) {}

    void FinishImport() override {}
    void RefreshView() override {}
    void InsertPolRow(const ImpPolData& /*record*/, bool /*bounded*/) override { ++records_; }

    // Records handed over so far.
    std::size_t Records() const { return records_; }

private:
    std::size_t records_ = 0;
};

}  // namespace r326
