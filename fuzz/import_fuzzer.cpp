// Fuzz target: arbitrary bytes as a download, imported through the plug-in's
// entry point into a checking grid. The first byte sets the import: its low
// bit the bounded flag, the rest the line limit and how many bytes the
// stream hands out at a time. The same bytes are then imported again, once
// straight and once through the reference host's observing stream buffer:
// the records must be the same bytes, with one code each that matches the
// record. A broken rule aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/checking_grid.h"
#include "fuzz/memory_stream.h"
#include "import/r326_quorvane.h"
#include "reading/download_diagnostics.h"
#include "reading/observed_download.h"

namespace r326 {

namespace {

// Keeps every record and, with diagnostics, takes the code of each.
class KeepingGrid final : public TBDEGrid {
public:
    KeepingGrid(std::uint32_t lineLimit, DownloadDiagnostics* diagnostics)
        : TBDEGrid(lineLimit), diagnostics_(diagnostics)
    {
    }
    void FinishImport() override {}
    void RefreshView() override {}
    void InsertPolRow(const ImpPolData& record, bool /*bounded*/) override
    {
        records.push_back(record);
        if (diagnostics_ == nullptr) return;
        std::string code;
        if (!diagnostics_->PopCode(code)) codeMissing = true;
        codes.push_back(code);
    }
    std::vector<ImpPolData> records;
    std::vector<std::string> codes;
    bool codeMissing = false;

private:
    DownloadDiagnostics* diagnostics_;
};

std::string FieldText(const char* field, std::size_t width)
{
    return std::string(field, strnlen(field, width));
}

// The first rule the observed import breaks against the straight one, or nullptr.
const char* CompareObserved(const KeepingGrid& straight, const KeepingGrid& observed)
{
    if (observed.records.size() != straight.records.size())
        return "the observed import gave another number of records";
    for (std::size_t i = 0; i < straight.records.size(); ++i)
        if (std::memcmp(&straight.records[i], &observed.records[i], sizeof(ImpPolData)) != 0)
            return "the observed import gave another record";
    if (observed.codeMissing) return "a record of the observed import had no code";
    for (std::size_t i = 0; i < observed.codes.size(); ++i) {
        const ImpPolData& r = observed.records[i];
        const std::string& code = observed.codes[i];
        const std::string field = code.size() < sizeof r.PtCode
                                      ? FieldText(r.PtCode, sizeof r.PtCode)
                                      : FieldText(r.PtCodeLong, sizeof r.PtCodeLong);
        if (code != field) return "a code is not the text of the field its length selects";
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t setting = data[0];
    const bool bounded = (setting & 1) != 0;
    const std::uint32_t lineLimit = setting >> 1;
    const char* download = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    const std::size_t chunk = 1 + setting % 61;

    ChunkedMemoryBuf buffer(download, length, chunk);
    std::ifstream stream;
    stream.std::basic_ios<char>::rdbuf(&buffer);

    CheckingGrid grid(lineLimit);
    InsertRecsFromTxt(setting, grid, stream, std::string(), bounded);

    // Every pass starts on a line of its own, so no more records than lines.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < length; ++i) lines += download[i] == '\n';
    const char* problem = grid.Problem();
    if (problem == nullptr && grid.Records() > lines)
        problem = "more records than lines in the download";

    if (problem == nullptr) {
        ChunkedMemoryBuf straightData(download, length, chunk);
        std::ifstream straightStream;
        straightStream.std::basic_ios<char>::rdbuf(&straightData);
        KeepingGrid straight(lineLimit, nullptr);
        InsertRecsFromTxt(setting, straight, straightStream, std::string(), bounded);

        ChunkedMemoryBuf observedData(download, length, chunk);
        DownloadDiagnostics diagnostics;
        ObservedDownloadBuf filter(observedData, diagnostics, bounded, lineLimit);
        std::ifstream observedStream;
        observedStream.std::basic_ios<char>::rdbuf(&filter);
        KeepingGrid observed(lineLimit, &diagnostics);
        InsertRecsFromTxt(setting, observed, observedStream, std::string(), bounded);
        problem = CompareObserved(straight, observed);
        if (problem == nullptr && diagnostics.Points() != straight.records.size())
            problem = "the diagnostics counted another number of points";
    }
    if (problem != nullptr) {
        std::fprintf(stderr, "import_fuzzer: %s\n", problem);
        std::abort();
    }
    return 0;
}

}  // namespace r326
