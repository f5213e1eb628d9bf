#pragma once
// A grid that checks what an import hands it, and allocates nothing:
// every text field of every record holds a zero within its width, no record
// arrives after the end of the import, and the two end-of-import operations
// come once each, FinishImport first. The first broken rule is kept.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/bde_grid.h"
#include "host/imp_pol_data.h"

namespace r326 {

class CheckingGrid final : public TBDEGrid {
public:
    explicit CheckingGrid(std::uint32_t lineLimit = 0) : TBDEGrid(lineLimit) {}

    void FinishImport() override
    {
        if (finishes_ != 0 || refreshes_ != 0) Break("FinishImport came twice or after RefreshView");
        ++finishes_;
    }

    void RefreshView() override
    {
        if (finishes_ != 1 || refreshes_ != 0) Break("RefreshView came twice or before FinishImport");
        ++refreshes_;
    }

    void InsertPolRow(const ImpPolData& record, bool /*bounded*/) override
    {
        if (finishes_ != 0) Break("a record arrived after the end of the import");
        if (!Terminated(record.StaName) || !Terminated(record.StaCode) ||
            !Terminated(record.PtName) || !Terminated(record.PtCode) ||
            !Terminated(record.Text3) || !Terminated(record.Text100) ||
            !Terminated(record.Text16) || !Terminated(record.PtCodeLong))
            Break("a text field holds no zero within its width");
        ++records_;
    }

    // The first rule broken so far, or nullptr; an import that is over must
    // also have made both end-of-import calls.
    const char* Problem() const
    {
        if (problem_ == nullptr && (finishes_ != 1 || refreshes_ != 1))
            return "the import did not end with FinishImport and RefreshView";
        return problem_;
    }

    std::size_t Records() const { return records_; }

private:
    template <std::size_t N>
    static bool Terminated(const char (&field)[N])
    {
        return std::memchr(field, '\0', N) != nullptr;
    }

    void Break(const char* rule)
    {
        if (problem_ == nullptr) problem_ = rule;
    }

    const char* problem_ = nullptr;
    std::size_t records_ = 0;
    int finishes_ = 0;
    int refreshes_ = 0;
};

}  // namespace r326
