#pragma once
// TBDEGrid: the host's record grid that an import fills. The plug-in reads
// its line limit and calls its two end-of-import operations, in vtable order;
// the host import library hands it the observations.

#include <cstdint>

struct ImpPolData;

class TBDEGrid {
public:
    // Most reads a bounded import starts passes for (32-bit unsigned).
    std::uint32_t LineLimit() const { return lineLimit_; }
    void SetLineLimit(std::uint32_t lineLimit) { lineLimit_ = lineLimit; }

    // First end-of-import operation: the grid completes the import, taking
    // the rows it received as its contents.
    virtual void FinishImport() = 0;
    // Second end-of-import operation, right after the first: the grid
    // redraws its view of the rows.
    virtual void RefreshView() = 0;

    // Called by the host import library's ImpPolRec with each observation;
    // `bounded` is the import's flag, passed through.
    virtual void InsertPolRow(const ImpPolData& record, bool bounded) = 0;

protected:
    explicit TBDEGrid(std::uint32_t lineLimit = 0) : lineLimit_(lineLimit) {}
    TBDEGrid(const TBDEGrid&) = default;
    TBDEGrid& operator=(const TBDEGrid&) = default;
    ~TBDEGrid() = default;

private:
    std::uint32_t lineLimit_;
};
