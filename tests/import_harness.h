#pragma once
// Test support: a log of every call crossing the host boundary, and a
// helper that imports a download held in memory.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "import/download_import.h"
#include "import/r326_quorvane.h"
#include "standin/host_call_observer.h"
#include "standin/record_grid.h"

namespace r326 {

// Records every host call, in order, while it is alive.
class HostCallLog final : public THostCallObserver {
public:
    HostCallLog() : previous_(SetHostCallObserver(this)) {}
    ~HostCallLog() { SetHostCallObserver(previous_); }
    HostCallLog(const HostCallLog&) = delete;
    HostCallLog& operator=(const HostCallLog&) = delete;

    void OnSetHCurCdp(unsigned long hCurCdp) override
    {
        calls.push_back("SetHCurCdp " + std::to_string(hCurCdp));
    }
    void OnEmptyAll(const ImpPolData&) override { calls.push_back("EmptyAll"); }
    void OnImpPolRec(const TBDEGrid&, const ImpPolData& record, bool bounded) override
    {
        calls.push_back(bounded ? "ImpPolRec bounded" : "ImpPolRec");
        records.push_back(record);
    }
    void OnFinishImport(const TBDEGrid&) override { calls.push_back("FinishImport"); }
    void OnRefreshView(const TBDEGrid&) override { calls.push_back("RefreshView"); }

    std::vector<std::string> calls;
    std::vector<ImpPolData> records;  // byte copies, as ImpPolRec received them

private:
    THostCallObserver* previous_;
};

// Joins lines with CR LF line ends, the last line included.
inline std::string Crlf(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The station block of station S1: code AB, instrument height 1.5.
inline const std::string kStationS1 = Crlf({"STA:", "    S1", "STC:AB", "INH:1.5"});

// A point block of point `name` with the given slope distance, code and
// target height lines; horizontal angle 12.5 and zenith angle 100 gon.
inline std::string PointBlock(const std::string& name, const std::string& distLine = "RTD:25",
                              const std::string& codeLine = "PPC:TRE",
                              const std::string& heightLine = "PPH:1.3")
{
    return Crlf({"PPT:", "    " + name, codeLine, heightLine, "RTH:12.5", "RTV:100", distLine});
}

// The host's own exception type, with a value to recognise it by.
struct HostRefusal {
    int code;
};

// A grid whose host refuses every record, and counts the end-of-import
// calls that come anyway.
class RefusingGrid final : public TBDEGrid {
public:
    void FinishImport() override { ++endCalls; }
    void RefreshView() override { ++endCalls; }
    void InsertPolRow(const ImpPolData&, bool) override { throw HostRefusal{326}; }
    int endCalls = 0;
};

struct ImportResult {
    std::vector<std::string> calls;
    std::vector<ImpPolData> records;
    std::string unread;  // what the import left in the stream
};

// Imports `download` from an in-memory stream into a fresh grid.
inline ImportResult ImportText(const std::string& download, bool bounded = false,
                               std::uint32_t lineLimit = 0, std::uint32_t hCurCdp = 7)
{
    HostCallLog log;
    TRecordGrid grid(lineLimit);
    std::istringstream stream(download);
    ImportDownload(hCurCdp, grid, stream, bounded);
    stream.clear();
    std::string unread((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return {log.calls, log.records, unread};
}

// A number field of a record by value: the record is packed, so its doubles
// may be misaligned and must not be bound to references.
inline double Number(double value) { return value; }

// A text field as a string, up to its zero.
template <std::size_t N>
std::string Text(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// True when every byte of the field from its zero on is zero.
template <std::size_t N>
bool ZeroFilled(const char (&field)[N])
{
    for (std::size_t i = strnlen(field, N); i < N; ++i)
        if (field[i] != '\0') return false;
    return true;
}

}  // namespace r326
