/*
 * Turns the events of the download grammar into warnings with line numbers, queues each point's
 * code, and writes the warnings out as text. OnLineRead has to come before the hooks that concern
 * a line, since they take its number and whether it was really read from there. Findings are
 * staged first and moved to the lists per kind by Flush, when a block closes or a pass ends,
 * because only then is the block's name settled. Add skips the staging. Findings, Count and
 * Warnings feed the line and summary functions at the end.
 */
#include "reading/download_diagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "host/imp_pol_data.h"
#include "import/download_fields.h"
#include "import/download_vocabulary.h"
#include "text/shortest_number.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// Characters of a value quoted in a finding; a longer value is shown cut,
// with "..." behind it.
constexpr std::size_t kQuotedMax = 40;
// The range of a zenith angle, in gon.
constexpr double kZenithMax = 400.0;

// Indexed by the value of DiagnosticKind, so the order must be that of the enumeration. The
// assertion below notices a missing name but not two that are swapped.
const char* const kKindNames[] = {
    "block cut short by the end of the download",
    "line without its tag",
    "number that cannot be read",
    "number outside the double range",
    "name or code cut to its width",
    "code of 100 or more characters",
    "line longer than 199 characters",
    "NUL byte in a line",
    "zenith angle outside 0 to 400 gon",
    "negative slope distance",
    "backsight beyond its orientation tolerance",
    "backsight distance or height beyond its tolerance",
    "face difference beyond its tolerance",
    "point determined again beyond its tolerance",
    "station not solved, or oriented on 0",
    "traverse misclosure beyond its limit",
    "code not in the code list",
    "direction-only point poorly intersected or not intersected",
};
static_assert(std::size(kKindNames) == kDiagnosticKinds, "one name for every kind of finding");

// What a finding says about a number line: the tag expected there and the record's field it sets.
struct NumberLine {
    const char* tag;
    const char* field;
    bool laterLines;  // the block has lines after this one
};

NumberLine NumberLineOf(DownloadNumber number)
{
    switch (number) {
    case DownloadNumber::InstHeight: return {kInstrumentHeightTag, "InstHeight", false};
    case DownloadNumber::TargetHeight: return {kTargetHeightTag, "TargetHeight", true};
    case DownloadNumber::HorizAngle: return {kHorizAngleTag, "HorizAngle", true};
    case DownloadNumber::ZenithAngle: return {kZenithAngleTag, "ZenithAngle", true};
    case DownloadNumber::SlopeDist: return {kSlopeDistTag, "SlopeDist", false};
    }
    return {"", "", false};
}

// `text` in quotes as UTF-8, cut to kQuotedMax characters. Control
// characters stay: whoever shows the line escapes them (EscapedForTerminal
// on a terminal, the markup writer in the report).
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    // Cuts before the conversion, while one byte is still one Latin-1 character, so the cut cannot
    // fall inside a UTF-8 sequence.
    const std::size_t shown = std::min(text.size(), kQuotedMax);
    for (std::size_t i = 0; i < shown; ++i) {
        AppendLatin1AsUtf8(out, static_cast<unsigned char>(text[i]));
    }
    if (shown < text.size()) out += "...";
    return out + "'";
}

// `value` as every output writes it: the shortest text that reads back as
// the same double.
std::string Number(double value)
{
    // OnNumber also reports values that overflowed, so the infinities are spelled out here.
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[kShortestNumberSize];
    return std::string(text, WriteShortestNumber(text, value));
}

std::string Joined(const std::vector<std::string>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Three items give "a, b and c", two give "a and b", one stands alone.
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}


}  // namespace

const char* KindName(DiagnosticKind kind)
{
    // `kind` must be a real kind: Count would index one past the last name.
    return kKindNames[static_cast<std::size_t>(kind)];
}

// Holds a finding back without its subject; Flush puts the block's name in front.
void DownloadDiagnostics::Stage(DiagnosticKind kind, std::uint64_t line, std::string text)
{
    staged_.push_back({line, kind, std::move(text)});
}

// Moves the staged findings into their kinds. The count rises for each of them, but the subject is
// added and the text kept only while there is room: 25 of one kind leave a count of 25 and 20
// texts.
void DownloadDiagnostics::Flush(const std::string& subject)
{
    for (Finding& finding : staged_) {
        KindFindings& counted = kinds_[static_cast<std::size_t>(finding.kind)];
        ++counted.count;
        if (counted.shown.size() == kShownPerKind) continue;
        finding.text = subject + finding.text;
        counted.shown.push_back(std::move(finding));
    }
    staged_.clear();
}

// Follows the physical lines through the reads of one delivered line. The number advances only at
// a line feed, so the parts of an overlong line share one number, and the two "reported" fields
// limit each kind of finding to one per line.
void DownloadDiagnostics::OnLineRead(const DownloadLineRead& read)
{
    for (std::size_t i = 0; i < read.count; ++i) {
        const FileLineRead& part = read.reads[i];
        const std::uint64_t line = nextLine_;
        if (part.partial && longLineReported_ != line) {
            longLineReported_ = line;
            Stage(DiagnosticKind::LongLine, line,
                  "line longer than " + std::to_string(kLongestLine) +
                      " characters: each further part of it is read as a line of its own");
        }
        // `length` ends at the first NUL while `stored` counts what was stored, so a shorter
        // length reveals one. Length 4 puts it at column 5.
        if (part.length < part.stored && nulLineReported_ != line) {
            nulLineReported_ = line;
            Stage(DiagnosticKind::NulByte, line,
                  "NUL byte at column " + std::to_string(part.length + 1) +
                      ": the line ends there and loses the character before it");
        }
        if (part.lineFeed) ++nextLine_;
        // The line before the advance, since the hooks that follow speak about the line just read.
        lastLine_ = line;
        // An empty line still has its line feed; nothing stored and no line feed means that
        // nothing was read.
        lastPastEnd_ = part.stored == 0 && !part.lineFeed;
    }
}

void DownloadDiagnostics::OnBlockOpened(DownloadBlock block)
{
    passOpenedBlock_ = true;
    blockSeen_ = true;
    // Remembered now, because lastLine_ moves on with the block's further lines.
    blockLine_ = lastLine_;
    name_.clear();
    nameLost_ = false;
    keptFields_.clear();
    if (block == DownloadBlock::Station) {
        ++stations_;
        // Only a station clears the code. Between points it stays, so a point without a code line
        // takes over the one before.
        code_.clear();
    }
}

// Keeps the name cut to its width, as findings will quote it. `value` must not be null, as its
// length is taken before any check.
void DownloadDiagnostics::OnName(DownloadBlock block, const char* value)
{
    const std::size_t length = std::strlen(value);
    name_.assign(value, std::min(length, kNameWidth));
    // Past the end there was no name line, so this is left for OnBlockClosed to report.
    if (PastEnd()) {
        nameLost_ = true;
        return;
    }
    if (length > kNameWidth)
        Stage(DiagnosticKind::TextCut, lastLine_,
              std::string(block == DownloadBlock::Station ? "station" : "point") + " name " +
                  Quoted(value) + " cut to " + std::to_string(kNameWidth) + " characters");
}

void DownloadDiagnostics::Missing(const char* tag, const char* field, bool laterLines)
{
    std::string text = std::string("no '") + tag + "' on the line where the block expects it: " +
                       field + " keeps its earlier value";
    // Where the block has lines left, a line that is absent altogether shifts them all, so one gap
    // can bring several findings.
    if (laterLines) text += "; if the line is missing, the block's later lines are read one place off";
    Stage(DiagnosticKind::MissingTag, lastLine_, std::move(text));
}

void DownloadDiagnostics::OnStationCode(const char* value)
{
    // Tested before the null check: past the end a value is no missing tag, as there is no line to
    // blame. The field is collected for the single finding that OnBlockClosed makes.
    if (PastEnd()) {
        keptFields_.emplace_back("StaCode");
        return;
    }
    if (value == nullptr) {
        Missing(kStationCodeTag, "StaCode", true);
        return;
    }
    if (std::strlen(value) > kStationCodeWidth)
        Stage(DiagnosticKind::TextCut, lastLine_,
              "station code " + Quoted(value) + " cut to " + std::to_string(kStationCodeWidth) +
                  " characters");
}

// Tracks the code in effect for the record. code_ changes only on the last line, so a cut block, a
// missing tag or an overlong code leaves the earlier one in force.
void DownloadDiagnostics::OnPointCode(const char* value)
{
    if (PastEnd()) {
        keptFields_.emplace_back("PtCode/PtCodeLong");
        return;
    }
    if (value == nullptr) {
        Missing(kPointCodeTag, "the code", true);
        return;
    }
    const std::size_t length = std::strlen(value);
    if (length > kLongCodeMax) {
        Stage(DiagnosticKind::CodeTooLong, lastLine_,
              "code of " + std::to_string(length) + " characters sets neither PtCode nor PtCodeLong; the code stays " +
                  Quoted(code_));
        return;
    }
    code_ = value;
}

// The checks run from the most basic fault to the finest, and the first four return at once, so
// one bad line gives one finding. Range checks on angle and distance see only numbers that were
// really read.
void DownloadDiagnostics::OnNumber(DownloadNumber number, const char* value, double result)
{
    const NumberLine place = NumberLineOf(number);
    if (PastEnd()) {
        keptFields_.emplace_back(place.field);
        return;
    }
    if (value == nullptr) {
        Missing(place.tag, place.field, place.laterLines);
        return;
    }
    const NumberDigits digits = ScanNumberDigits(value);
    // The line as a finding shows it; made only for a finding.
    const auto shown = [&place, value]() { return Quoted(std::string(place.tag) + value); };
    if (digits == NumberDigits::None) {
        Stage(DiagnosticKind::UnreadableNumber, lastLine_,
              shown() + " holds no number: " + place.field + " is 0");
        return;
    }
    // A zero result from text with a nonzero digit is an underflow, such as 1e-400; a plain 0.000
    // passes as a true zero.
    if (std::isinf(result) || (result == 0.0 && digits == NumberDigits::Nonzero)) {
        Stage(DiagnosticKind::NumberOutOfRange, lastLine_,
              shown() + " lies outside the double range: " + place.field + " is " + Number(result));
        return;
    }
    // The limits themselves are accepted: 400 passes, 400.01 is reported.
    if (number == DownloadNumber::ZenithAngle && (result < 0.0 || result > kZenithMax))
        Stage(DiagnosticKind::ZenithOutOfRange, lastLine_,
              "zenith angle " + Number(result) + " gon lies outside 0 to 400 gon");
    if (number == DownloadNumber::SlopeDist && result < 0.0)
        Stage(DiagnosticKind::NegativeDistance, lastLine_,
              "negative slope distance " + Number(result));
}

// Sums up what the end of the download took from the block, names the block in all its findings,
// and queues the code of a point.
void DownloadDiagnostics::OnBlockClosed(DownloadBlock block)
{
    const bool station = block == DownloadBlock::Station;
    if (nameLost_ || !keptFields_.empty()) {
        std::string text = std::string(station ? "station" : "point") +
                           " block cut short by the end of the download";
        if (!station) text += " (its record is still handed over)";
        if (nameLost_) text += ": no name line, the name is empty";
        // Two fields read "HorizAngle and ZenithAngle keep their earlier values", a single one
        // "SlopeDist keeps its earlier value".
        if (!keptFields_.empty())
            text += std::string(nameLost_ ? "; " : ": ") + Joined(keptFields_) +
                    (keptFields_.size() == 1 ? " keeps its" : " keep their") + " earlier value" +
                    (keptFields_.size() == 1 ? "" : "s");
        // Placed at the front because it concerns the block's first line, ahead of findings staged
        // further down.
        staged_.insert(staged_.begin(), Finding{blockLine_, DiagnosticKind::CutShort, text});
    }
    if (!staged_.empty()) Flush(std::string(station ? "station " : "point ") + Quoted(name_) + ": ");
    if (!station) {
        ++points_;
        // Queued for a point cut short too: its record is still handed over, and codes and records
        // must stay one to one.
        codes_.push_back({code_, blockLine_});
    }
}

void DownloadDiagnostics::OnPassEnd()
{
    // The parts of a line longer than the buffer are one line.
    passOutside_ = false;
    // A pass that met the end of the stream delivered no line and is not counted. Comparing with
    // the last line counted makes three passes over one long line a single outside line.
    if (!passOpenedBlock_ && !lastPastEnd_ && lastLine_ != lastOutsideLine_) {
        ++outsideLines_;
        lastOutsideLine_ = lastLine_;
        passOutside_ = true;
    }
    passOpenedBlock_ = false;
    // What is still staged belongs to no block, such as a long header line, so it gets no subject.
    if (!staged_.empty()) Flush(std::string());
}

// Relies on the flag that OnPassEnd set for the same pass, so it must be called after it. The flag
// is cleared on use, so a repeated call adds no second entry.
void DownloadDiagnostics::AfterPass(const char* line)
{
    if (!passOutside_ || blockSeen_ || metadata_.size() >= kMaxHeaderLines) return;
    passOutside_ = false;
    if (line[0] != '\0') metadata_.push_back(HeaderEntry(line));
}

// The lists are joined kind by kind and then sorted by line. The sort is stable, so findings on
// one line stay in the order of their kinds.
std::vector<Finding> DownloadDiagnostics::Findings() const
{
    std::vector<Finding> all;
    for (const KindFindings& counted : kinds_) all.insert(all.end(), counted.shown.begin(), counted.shown.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return all;
}

std::size_t DownloadDiagnostics::Count(DiagnosticKind kind) const
{
    return kinds_[static_cast<std::size_t>(kind)].count;
}

// Counts the findings that were not kept as well, so it can exceed the size of Findings().
std::size_t DownloadDiagnostics::Warnings() const
{
    std::size_t total = 0;
    for (const KindFindings& counted : kinds_) total += counted.count;
    return total;
}

bool DownloadDiagnostics::PopCode(std::string& code)
{
    std::uint64_t line = 0;
    return PopCode(code, line);
}

bool DownloadDiagnostics::PopCode(std::string& code, std::uint64_t& line)
{
    if (codes_.empty()) return false;
    // Both parts are taken before the entry is removed; an empty queue leaves `code` and `line` as
    // they were.
    code = std::move(codes_.front().code);
    line = codes_.front().line;
    codes_.pop_front();
    return true;
}

void DownloadDiagnostics::TakeCodes(std::vector<PointCode>& to)
{
    // The room first: the moves that follow cannot fail, so the codes go
    // all or none.
    to.reserve(to.size() + codes_.size());
    for (PointCode& waiting : codes_) to.push_back(std::move(waiting));
    codes_.clear();
}

void DownloadDiagnostics::NextDownload()
{
    // A last line without its line end (kept as it came) still ends here:
    // the next download's first line is a line of its own.
    nextLine_ = std::max(nextLine_, lastLine_ + 1);
    lastLine_ = nextLine_;
    lastPastEnd_ = false;
    passOpenedBlock_ = false;
    passOutside_ = false;
    // What an unfinished block staged, and its name, must not reach the first block of the next
    // download. blockSeen_ is left alone, so once a block has opened, later downloads add no
    // header lines.
    staged_.clear();
    name_.clear();
    nameLost_ = false;
    keptFields_.clear();
    code_.clear();
}

// Counts at once and touches neither the staged findings nor the open block, so the text must
// already name its subject. Past the limit the text is dropped and only the count rises.
void DownloadDiagnostics::Add(DiagnosticKind kind, std::uint64_t line, std::string text)
{
    KindFindings& counted = kinds_[static_cast<std::size_t>(kind)];
    ++counted.count;
    if (counted.shown.size() < kShownPerKind) counted.shown.push_back({line, kind, std::move(text)});
}

std::vector<std::string> FindingLines(const std::string& file, const DownloadDiagnostics& diagnostics)
{
    // A single file is treated as a job of one download, so both forms share their wording.
    return FindingLines(JobDownloads({file}), diagnostics);
}

std::vector<std::string> FindingLines(const JobDownloads& downloads,
                                      const DownloadDiagnostics& diagnostics)
{
    std::vector<std::string> lines;
    for (const Finding& finding : diagnostics.Findings())
        lines.push_back(downloads.Where(finding.line) + ": warning: " + finding.text);
    const std::string file = downloads.JobLabel();
    for (std::size_t k = 0; k < kDiagnosticKinds; ++k) {
        const auto kind = static_cast<DiagnosticKind>(k);
        const std::size_t count = diagnostics.Count(kind);
        // Exactly 20 findings of a kind are all listed and get no such line; 25 give "and 5 more".
        if (count > kShownPerKind)
            lines.push_back(file + ": warning: and " + std::to_string(count - kShownPerKind) +
                            " more: " + KindName(kind));
    }
    return lines;
}

std::string OutsideLinesNote(const std::string& file, const DownloadDiagnostics& diagnostics)
{
    return OutsideLinesNote(file, diagnostics.OutsideLines());
}

std::string OutsideLinesNote(const std::string& file, std::size_t count)
{
    if (count == 0) return std::string();
    return file + ": note: " + Counted(count, "line") + " outside any block skipped";
}

std::vector<std::string> SummaryLines(const std::string& file, const DownloadDiagnostics& diagnostics)
{
    std::vector<std::string> lines;
    // The warnings are all those met, so this number can be larger than the count of lines
    // FindingLines returns.
    lines.push_back(file + ": " + Counted(diagnostics.Stations(), "station") + ", " +
                    Counted(diagnostics.Points(), "point") + ", " +
                    Counted(diagnostics.Warnings(), "warning"));
    for (std::size_t k = 0; k < kDiagnosticKinds; ++k) {
        const auto kind = static_cast<DiagnosticKind>(k);
        if (const std::size_t count = diagnostics.Count(kind); count > 0)
            lines.push_back(std::string("  ") + KindName(kind) + ": " + std::to_string(count));
    }
    return lines;
}

}  // namespace r326
