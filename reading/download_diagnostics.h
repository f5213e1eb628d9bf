#pragma once
// The reference host's observer of the block grammar: what the plug-in
// passes over in a download, line by line, and the code in effect for each
// point. It watches the host's own instance of the grammar (the same code
// as the plug-in's), so it cannot drift from what the plug-in does.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "import/download_observer.h"
#include "reading/download_header.h"
#include "reading/job_downloads.h"

namespace r326 {

// The kinds of finding, each a warning.
enum class DiagnosticKind {
    CutShort,          // a block cut short by the end of the download
    MissingTag,        // a block line without the tag its place calls for
    UnreadableNumber,  // a number line whose value holds no number (gives 0.0)
    NumberOutOfRange,  // a number beyond or below the double range
    TextCut,           // a name or station code cut to its field's width
    CodeTooLong,       // a point code of 100 or more characters (sets no field)
    LongLine,          // a line longer than 199 characters, read in parts
    NulByte,           // a NUL byte in a line (the line ends at it)
    ZenithOutOfRange,  // a zenith angle outside 0 to 400 gon
    NegativeDistance,  // a negative slope distance
    // The survey's checks of the observations, about the point block of
    // the observation they concern.
    BacksightResidual,  // a backsight's orientation residual beyond its tolerance
    BacksightDistance,  // a backsight's distance or height difference against the coordinates
    FaceDifference,     // a pointing read in both faces beyond its face tolerance
    RepeatedPoint,      // a point determined again, away from its earlier determinations
    StationNotSolved,   // a station left without coordinates or orientation, or oriented on 0
    Misclosure,         // a traverse's angular or linear misclosure beyond its limit
    CodeNotInList,      // a point code the office's code list (--codes) does not have
    Intersection,       // a direction-only point intersected poorly, or not at all
    Count,              // the number of kinds above, not a kind
};
inline constexpr std::size_t kDiagnosticKinds = static_cast<std::size_t>(DiagnosticKind::Count);

// Findings of one kind shown at most; the rest are only counted.
inline constexpr std::size_t kShownPerKind = 20;

// A short name of the kind, for the summary ("line without its tag", ...).
const char* KindName(DiagnosticKind kind);

// One finding: the physical line of the download it is about (1-based; a
// line longer than 199 characters is one line, an empty line the reader
// skips counts), its kind, and a text that names the point or station
// when one is known ("point '1004': ...").
struct Finding {
    std::uint64_t line = 0;
    DiagnosticKind kind = DiagnosticKind::CutShort;
    std::string text;
};

// The code in effect for one record and the physical line of its point
// block's "PPT:" line.
struct PointCode {
    std::string code;
    std::uint64_t line = 0;
};

// The collecting observer: pass it to ImportDownloadPass / ImportNextPass.
// Memory stays bounded: findings past kShownPerKind of a kind are counted,
// not kept, and codes wait only until the host's grid takes them.
// While the grammar runs on a thread of its own (ObservedDownloadBuf), the
// only call from another thread is Add of a kind the grammar does not find
// (CodeNotInList); everything else waits until that thread has ended.
class DownloadDiagnostics {
public:
    // The observer's hooks (see NullDownloadObserver for when each comes).
    void OnLineRead(const DownloadLineRead& read);
    void OnBlockOpened(DownloadBlock block);
    void OnName(DownloadBlock block, const char* value);
    void OnStationCode(const char* value);
    void OnPointCode(const char* value);
    void OnNumber(DownloadNumber number, const char* value, double result);
    void OnBlockClosed(DownloadBlock block);
    void OnPassEnd();

    // The findings kept (at most kShownPerKind of each kind), in the order
    // of their lines.
    std::vector<Finding> Findings() const;
    // Findings of `kind` met, shown or not.
    std::size_t Count(DiagnosticKind kind) const;
    // Findings of every kind met.
    std::size_t Warnings() const;
    // Passes whose first line opened no block and came from the download
    // (header lines, notes): lines outside any block.
    std::size_t OutsideLines() const { return outsideLines_; }
    // After each pass, the line that pass ended on (the reader's line): kept
    // as a header line when the pass was outside any block, came from the
    // download, is not empty and no block has opened yet (at most
    // kMaxHeaderLines).
    void AfterPass(const char* line);
    // The header lines kept, as metadata entries in file order.
    const DownloadMetadata& Metadata() const { return metadata_; }
    // Station blocks and point blocks read (a point block is one record).
    std::size_t Stations() const { return stations_; }
    std::size_t Points() const { return points_; }

    // The code in effect for the next record not yet taken, first in first
    // out, one per point block: the value its own "PPC:" line set (to
    // PtCode or PtCodeLong); without a "PPC:" line, or with a code of 100 or
    // more characters (which sets no field), the code in effect before;
    // empty after a station block. False, and `code` untouched, when no
    // record is waiting.
    bool PopCode(std::string& code);
    // The same, with the physical line of the point block's "PPT:" line.
    bool PopCode(std::string& code, std::uint64_t& line);
    // Moves every code waiting, first one first, to the end of `to`: for a
    // reader that hands them to another thread with the bytes they came from.
    // All or none: memory that runs out (std::bad_alloc) leaves both as they
    // were.
    void TakeCodes(std::vector<PointCode>& to);

    // A finding about the download from outside the grammar (the survey's
    // checks), kept and counted like the others; `line` is the point
    // block's line.
    void Add(DiagnosticKind kind, std::uint64_t line, std::string text);

    // The next download of a job follows: the grammar's state starts
    // afresh (as the plug-in's does in a new import: no block open, no code
    // in effect), while the findings, the counts and the header lines (the
    // first download's) are kept and the lines count on, the next
    // download's first line after the last line of this one (see
    // job_downloads.h). Call between two downloads, with no code waiting.
    void NextDownload();
    // The line the next download read would start on: after NextDownload,
    // the job line of the new download's first line.
    std::uint64_t NextLine() const { return nextLine_; }

private:
    void Stage(DiagnosticKind kind, std::uint64_t line, std::string text);
    void Flush(const std::string& subject);
    // The line just read came from beyond the end (or a failure) of the
    // stream: nothing was read for it.
    bool PastEnd() const { return lastPastEnd_; }
    void Missing(const char* tag, const char* field, bool laterLines);

    struct KindFindings {
        std::vector<Finding> shown;
        std::size_t count = 0;
    };
    std::array<KindFindings, kDiagnosticKinds> kinds_{};
    std::vector<Finding> staged_;  // findings of the open block or pass

    // Physical line where the next getline starts, and the line (and
    // origin) of the last line delivered.
    std::uint64_t nextLine_ = 1;
    std::uint64_t lastLine_ = 1;
    bool lastPastEnd_ = false;
    std::uint64_t longLineReported_ = 0;
    std::uint64_t nulLineReported_ = 0;

    bool passOpenedBlock_ = false;
    std::uint64_t blockLine_ = 0;
    std::string name_;
    bool nameLost_ = false;
    std::vector<std::string> keptFields_;

    std::string code_;
    std::deque<PointCode> codes_;  // with the block line of each code waiting
    std::size_t outsideLines_ = 0;
    std::uint64_t lastOutsideLine_ = 0;
    bool passOutside_ = false;   // the last pass was a line outside any block
    bool blockSeen_ = false;     // a block has opened
    DownloadMetadata metadata_;
    std::size_t stations_ = 0;
    std::size_t points_ = 0;
};

// The findings as stderr lines, in the format compilers use and editors
// read: "FILE:LINE: warning: TEXT", in line order, then for each kind with
// more than kShownPerKind findings one line "FILE: warning: and N more: KIND".
std::vector<std::string> FindingLines(const std::string& file, const DownloadDiagnostics& diagnostics);
// The same for the downloads of a job: each finding names its own download
// and line, an "and N more" line the job (JobDownloads::JobLabel).
std::vector<std::string> FindingLines(const JobDownloads& downloads,
                                      const DownloadDiagnostics& diagnostics);

// The note on lines outside any block, "FILE: note: N lines outside any
// block skipped", or empty when there are none.
std::string OutsideLinesNote(const std::string& file, const DownloadDiagnostics& diagnostics);
// The same note for `count` such lines of the download `file`.
std::string OutsideLinesNote(const std::string& file, std::size_t count);

// The summary of a check: "FILE: S stations, P points, W warnings", then
// one line "  KIND: N" for each kind met.
std::vector<std::string> SummaryLines(const std::string& file, const DownloadDiagnostics& diagnostics);

}  // namespace r326
