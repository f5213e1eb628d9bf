#pragma once
// The block grammar of a Pentax R-326N download: station blocks and point
// blocks, recognised by their four-character tags. The grammar takes an
// observer of the download as a template parameter (download_observer.h);
// the plug-in's is NullDownloadObserver, compiled once in
// download_block_grammar.cpp.

#include <cstddef>
#include <cstring>

#include "geometry/survey_geometry.h"
#include "host/bde_grid.h"
#include "host/host_import_library.h"
#include "host/imp_pol_data.h"
#include "import/download_fields.h"
#include "import/download_line_reader.h"
#include "import/download_vocabulary.h"
#include "import/download_observer.h"

namespace r326 {

// One pass of the import over the line already in the reader's buffer. A line holding
// "STA:" opens a station block (name, "STC:", "INH:" lines): EmptyAll, then
// the station fields. A point block opens on the station block's last line,
// or on the first line when no station block came: name, "PPC:", "PPH:",
// "RTH:", "RTV:", "RTD:" lines, then the reduced distances, then ImpPolRec
// with `grid`, `record` and `bounded`. Further lines come from
// ReadDownloadLine on `reader`, one read per line of a block whether or not
// it holds its tag; a missing tag leaves its field as it was. A pass makes
// 1, 4, 7 or 10 reads. `observer` hears of every read and every field; the
// record and the calls are the same whatever the observer.
template <class Observer>
void ImportDownloadPass(DownloadReader& reader, ImpPolData& record, TBDEGrid& grid, bool bounded,
                        Observer& observer);

// The same pass, unobserved: the plug-in's grammar.
inline void ImportDownloadPass(DownloadReader& reader, ImpPolData& record, TBDEGrid& grid,
                               bool bounded);

namespace grammar_detail {

// FindTag on the reader's line. The buffer holds more than four bytes, so
// the tag at the start of the line, where a download has it, is found by
// one comparison; a line no longer than a tag holds it nowhere else, and a
// longer one is searched from its second character on.
inline const char* FindLineTag(const DownloadReader& reader, const char* tag)
{
    const char* line = reader.Line();
    if (std::memcmp(line, tag, kTagLength) == 0) return line;
    return reader.LineLength() > kTagLength ? FindTag(line + 1, tag) : nullptr;
}

// The value behind `tag` in the reader's line, or nullptr when the line does
// not hold it.
inline const char* TagValue(const DownloadReader& reader, const char* tag)
{
    const char* found = FindLineTag(reader, tag);
    return found ? found + kTagLength : nullptr;
}

// Column of the name on the line after a block's opening tag at `tag`.
inline std::size_t NameColumn(const char* line, const char* tag)
{
    return static_cast<std::size_t>(tag - line) + kTagLength;
}

template <std::size_t N>
void StoreField(char (&field)[N], const char* value)
{
    DownloadReader::StoreField(field, value);
}

// The number in `value`, or `current` when the line did not hold its tag.
inline double NumberOr(const char* value, double current)
{
    return value ? ScanNumber(value) : current;
}

// The next line into the reader's buffer: the unobserved read for the
// plug-in's observer, the observed one for any other.
inline void ReadLine(DownloadReader& reader, NullDownloadObserver& /*observer*/)
{
    reader.ReadDownloadLine();
}

template <class Observer>
void ReadLine(DownloadReader& reader, Observer& observer)
{
    DownloadLineRead read;
    reader.ReadDownloadLine(read);
    observer.OnLineRead(read);
}

// Reads the next line and gives the value behind `tag` in it, or nullptr
// when the line does not hold the tag.
template <class Observer>
const char* ReadTagged(DownloadReader& reader, const char* tag, Observer& observer)
{
    ReadLine(reader, observer);
    return TagValue(reader, tag);
}

// Reads a number line: the field's new value, told to the observer.
template <class Observer>
double ReadNumber(DownloadReader& reader, const char* tag, DownloadNumber number, double current,
                  Observer& observer)
{
    const char* value = ReadTagged(reader, tag, observer);
    const double result = NumberOr(value, current);
    observer.OnNumber(number, value, result);
    return result;
}

}  // namespace grammar_detail

template <class Observer>
void ImportDownloadPass(DownloadReader& reader, ImpPolData& record, TBDEGrid& grid, bool bounded,
                        Observer& observer)
{
    using namespace grammar_detail;
    const char* line = reader.Line();

    if (const char* station = FindLineTag(reader, kStationTag)) {
        observer.OnBlockOpened(DownloadBlock::Station);
        const std::size_t nameColumn = NameColumn(line, station);
        ReadLine(reader, observer);
        record.EmptyAll();
        observer.OnName(DownloadBlock::Station, line + nameColumn);
        StoreField(record.StaName, line + nameColumn);
        const char* code = ReadTagged(reader, kStationCodeTag, observer);
        observer.OnStationCode(code);
        if (code) StoreField(record.StaCode, code);
        record.InstHeight = ReadNumber(reader, kInstrumentHeightTag, DownloadNumber::InstHeight,
                                       record.InstHeight, observer);
        observer.OnBlockClosed(DownloadBlock::Station);
    }

    const char* point = FindLineTag(reader, kPointTag);
    if (point == nullptr) {
        observer.OnPassEnd();
        return;
    }
    observer.OnBlockOpened(DownloadBlock::Point);
    const std::size_t nameColumn = NameColumn(line, point);
    ReadLine(reader, observer);
    observer.OnName(DownloadBlock::Point, line + nameColumn);
    StoreField(record.PtName, line + nameColumn);

    const char* code = ReadTagged(reader, kPointCodeTag, observer);
    observer.OnPointCode(code);
    if (code) {
        // The code runs to the end of the line.
        const std::size_t length = reader.LineLength() - static_cast<std::size_t>(code - line);
        if (length <= kShortCodeMax)
            StoreField(record.PtCode, code);
        else if (length <= kLongCodeMax)
            StoreField(record.PtCodeLong, code);
    }
    record.TargetHeight = ReadNumber(reader, kTargetHeightTag, DownloadNumber::TargetHeight,
                                     record.TargetHeight, observer);
    record.HorizAngle = ReadNumber(reader, kHorizAngleTag, DownloadNumber::HorizAngle,
                                   record.HorizAngle, observer);
    record.ZenithAngle = ReadNumber(reader, kZenithAngleTag, DownloadNumber::ZenithAngle,
                                    record.ZenithAngle, observer);
    record.SlopeDist = ReadNumber(reader, kSlopeDistTag, DownloadNumber::SlopeDist,
                                  record.SlopeDist, observer);

    // The record is packed, so the reduction writes to aligned locals first.
    double horizDist = 0.0;
    double vertDist = 0.0;
    ReduceSlope(horizDist, vertDist, record.SlopeDist, record.ZenithAngle);
    record.HorizDist = horizDist;
    record.VertDist = vertDist;
    observer.OnBlockClosed(DownloadBlock::Point);
    ImpPolRec(grid, record, bounded);
    observer.OnPassEnd();
}

inline void ImportDownloadPass(DownloadReader& reader, ImpPolData& record, TBDEGrid& grid,
                               bool bounded)
{
    NullDownloadObserver observer;
    ImportDownloadPass(reader, record, grid, bounded, observer);
}

// The plug-in's grammar, with the observer that does nothing.
extern template void ImportDownloadPass<NullDownloadObserver>(DownloadReader&, ImpPolData&,
                                                              TBDEGrid&, bool,
                                                              NullDownloadObserver&);

}  // namespace r326
