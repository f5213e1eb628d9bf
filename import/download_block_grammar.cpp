#include "download_block_grammar.h"

#include <cstring>

#include "download_fields.h"
#include "host_import_library.h"
#include "survey_geometry.h"

namespace r326 {

namespace {

constexpr const char* kStationTag = "STA:";
constexpr const char* kStationCodeTag = "STC:";
constexpr const char* kInstrumentHeightTag = "INH:";
constexpr const char* kPointTag = "PPT:";
constexpr const char* kPointCodeTag = "PPC:";
constexpr const char* kTargetHeightTag = "PPH:";
constexpr const char* kHorizAngleTag = "RTH:";
constexpr const char* kZenithAngleTag = "RTV:";
constexpr const char* kSlopeDistTag = "RTD:";

// Longest point code kept in PtCode; longer ones go to PtCodeLong.
constexpr std::size_t kShortCodeMax = sizeof(ImpPolData::PtCode) - 1;
// Longest point code kept at all (in PtCodeLong).
constexpr std::size_t kLongCodeMax = sizeof(ImpPolData::PtCodeLong) - 1;

// The value behind `tag` in `line`, or nullptr when the line does not hold it.
const char* TagValue(const char* line, const char* tag)
{
    const char* found = FindTag(line, tag);
    return found ? found + kTagLength : nullptr;
}

// Column of the name on the line after a block's opening tag at `tag`.
std::size_t NameColumn(const char* line, const char* tag)
{
    return static_cast<std::size_t>(tag - line) + kTagLength;
}

template <std::size_t N>
void StoreText(char (&field)[N], const char* value)
{
    r326::StoreText(field, N, value);
}

// The number in `value`, or `current` when the line did not hold its tag.
double NumberOr(const char* value, double current)
{
    return value ? ScanNumber(value) : current;
}

// Reads the next line and gives the value behind `tag` in it, or nullptr
// when the line does not hold the tag.
const char* ReadTagged(DownloadReader& reader, const char* tag)
{
    reader.ReadDownloadLine();
    return TagValue(reader.Line(), tag);
}

}  // namespace

void ImportDownloadPass(DownloadReader& reader, ImpPolData& record, TBDEGrid& grid, bool bounded)
{
    const char* line = reader.Line();

    if (const char* station = FindTag(line, kStationTag)) {
        const std::size_t nameColumn = NameColumn(line, station);
        reader.ReadDownloadLine();
        record.EmptyAll();
        StoreText(record.StaName, line + nameColumn);
        if (const char* code = ReadTagged(reader, kStationCodeTag)) StoreText(record.StaCode, code);
        record.InstHeight = NumberOr(ReadTagged(reader, kInstrumentHeightTag), record.InstHeight);
    }

    const char* point = FindTag(line, kPointTag);
    if (point == nullptr) return;
    const std::size_t nameColumn = NameColumn(line, point);
    reader.ReadDownloadLine();
    StoreText(record.PtName, line + nameColumn);

    if (const char* code = ReadTagged(reader, kPointCodeTag)) {
        const std::size_t length = std::strlen(code);
        if (length <= kShortCodeMax)
            StoreText(record.PtCode, code);
        else if (length <= kLongCodeMax)
            StoreText(record.PtCodeLong, code);
    }
    record.TargetHeight = NumberOr(ReadTagged(reader, kTargetHeightTag), record.TargetHeight);
    record.HorizAngle = NumberOr(ReadTagged(reader, kHorizAngleTag), record.HorizAngle);
    record.ZenithAngle = NumberOr(ReadTagged(reader, kZenithAngleTag), record.ZenithAngle);
    record.SlopeDist = NumberOr(ReadTagged(reader, kSlopeDistTag), record.SlopeDist);

    // The record is packed, so the reduction writes to aligned locals first.
    double horizDist = 0.0;
    double vertDist = 0.0;
    ReduceSlope(horizDist, vertDist, record.SlopeDist, record.ZenithAngle);
    record.HorizDist = horizDist;
    record.VertDist = vertDist;
    ImpPolRec(grid, record, bounded);
}

}  // namespace r326
