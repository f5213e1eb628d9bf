/*
 * Builds one LandXML document piece by piece, each in the shared buffer line_ and appended to the
 * output at once, so that no record or point is held. Whichever of Header, Write, BeginPoints and
 * Finish comes first has Open write the root and the head. Write then groups observations into
 * setups, which a change of station or instrument height, Station, BeginPoints or Finish ends. The
 * flags tell which end tags are still owed. Records must come before BeginPoints: a Survey once
 * closed is not opened again.
 */
#include "writers/landxml_writer.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <utility>

#include "text/shortest_number.h"
#include "text/text_encoding.h"
#include "writers/record_fields.h"

namespace r326 {

namespace {

// The namespace of LandXML 1.2 and the version its root states.
constexpr const char* kNamespace = "http://www.landxml.org/schema/LandXML-1.2";
constexpr const char* kVersion = "1.2";
// What an XML 1.0 file cannot hold (the C0 controls but tab, line feed and
// carriage return) becomes U+FFFD, the replacement character.
constexpr const char* kReplacement = "\xEF\xBF\xBD";
// The prefix of a --crs that LandXML can state as an EPSG code.
constexpr const char* kEpsgPrefix = "epsg:";
// 1970 as std::tm counts years (from 1900).
constexpr int kEpochYear = 70;

// U+FFFE and U+FFFF, the two characters of the Basic Multilingual Plane
// that XML 1.0 excludes beside the controls.
constexpr std::uint32_t kFirstNonCharacter = 0xFFFE;
constexpr std::uint32_t kLastNonCharacter = 0xFFFF;

// ` name="value"` with the escaped bytes of `value` (Latin-1).
void AppendAttribute(std::string& out, const char* name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "=\"";
    AppendXmlText(out, value);
    out += '"';
}

// ` name="value"` with `value` (UTF-8) escaped.
void AppendUtf8Attribute(std::string& out, const char* name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "=\"";
    AppendXmlUtf8Text(out, value);
    out += '"';
}

// Callers rule out NaN and infinity beforehand: AppendNumberAttribute by its own test, AddPoint
// through HasFiniteCoordinates. WritePlainNumber returns the end of what it wrote, so no
// terminating zero is needed.
void AppendNumber(std::string& out, double value)
{
    char text[kPlainNumberSize];
    out.append(text, WritePlainNumber(text, value));
}

// ` name="number"`; nothing for a number that is not finite.
void AppendNumberAttribute(std::string& out, const char* name, double value)
{
    if (!std::isfinite(value)) return;
    out += ' ';
    out += name;
    out += "=\"";
    AppendNumber(out, value);
    out += '"';
}

// Equal, or both not a number.
bool SameNumber(double a, double b)
{
    // NaN never equals itself; without the second test a run of records with a NaN instrument
    // height would get a new setup for each record.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The digits after "EPSG:" in any case; empty when `crs` is no EPSG code.
std::string EpsgCode(const std::string& crs)
{
    const std::string prefix = kEpsgPrefix;
    // "EPSG:25832" gives "25832". A bare "epsg:" ends here, and "EPSG:25832+7837" fails at the
    // plus sign below, so neither gets an epsgCode. Only the characters of `crs` are lowered, so
    // the prefix constant must stay in lower case.
    if (crs.size() <= prefix.size()) return "";
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(crs[i])) != prefix[i]) return "";
    for (std::size_t i = prefix.size(); i < crs.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(crs[i]))) return "";
    return crs.substr(prefix.size());
}

// "YYYY-MM-DD" and "HH:MM:SS" of `moment` in UTC; 1970-01-01 00:00:00
// when it is out of the calendar's range.
std::pair<std::string, std::string> DateAndTime(std::time_t moment)
{
    std::tm parts{};
#if defined(_WIN32)
    // The two functions take their arguments in opposite order and report success differently:
    // zero here, a non-null pointer from gmtime_r.
    const bool ok = gmtime_s(&parts, &moment) == 0;
#else
    const bool ok = gmtime_r(&moment, &parts) != nullptr;
#endif
    if (!ok) {
        // A zeroed tm is not yet a date: tm_mday counts from 1, and year 0 means 1900.
        parts = std::tm{};
        parts.tm_mday = 1;
        parts.tm_year = kEpochYear;
    }
    char date[32];
    char time[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", &parts);
    std::strftime(time, sizeof time, "%H:%M:%S", &parts);
    return {date, time};
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // As references these three survive in an attribute; a parser turns a literal tab or line
        // break there into a space.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // The test needs the unsigned byte: where char is signed, 0xE9 would be negative and
            // be replaced as a control instead of becoming the two bytes C3 A9.
            if (byte < 0x20)
                out += kReplacement;
            else
                AppendLatin1AsUtf8(out, byte);
        }
    }
}

void AppendXmlUtf8Text(std::string& out, std::string_view text)
{
    // The text is made valid UTF-8 first, so the loop can step by whole sequences; it ends only
    // because each length is at least 1.
    const std::string utf8 = Utf8OrLatin1(text);
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::uint32_t code = 0;
        const std::size_t length = Utf8Sequence(utf8, at, code);
        // A single byte is ASCII, the same in Latin-1, so AppendXmlText can escape it. Longer
        // sequences must bypass that function, which would encode each of their bytes a second
        // time.
        if (length == 1)
            AppendXmlText(out, utf8.substr(at, 1));
        else if (code == kFirstNonCharacter || code == kLastNonCharacter)
            out += kReplacement;
        else
            out.append(utf8, at, length);
        at += length;
    }
}

// `out` is held by reference and must outlive the writer; the code list is copied, so the caller's
// may go.
LandXmlWriter::LandXmlWriter(OutputFile& out, std::string crs, std::time_t moment,
                             std::string application, std::string version, const CodeList* codes)
    : out_(out),
      crs_(std::move(crs)),
      moment_(moment),
      application_(std::move(application)),
      version_(std::move(version)),
      codes_(codes != nullptr ? *codes : CodeList())
{
}

void LandXmlWriter::Header(const DownloadMetadata& metadata)
{
    // The header lines have their place in the head only, so a header that comes after the
    // document has begun is ignored.
    if (!opened_) Open(&metadata);
}

void LandXmlWriter::Open(const DownloadMetadata* metadata)
{
    opened_ = true;
    const auto [date, time] = DateAndTime(moment_);
    std::string& s = line_;
    s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LandXML xmlns=\"";
    s += kNamespace;
    s += "\" version=\"";
    s += kVersion;
    s += "\" date=\"" + date + "\" time=\"" + time + "\" language=\"English\">\n";
    s += "  <Units>\n    <Metric linearUnit=\"meter\" areaUnit=\"squareMeter\""
         " volumeUnit=\"cubicMeter\" angularUnit=\"grads\" directionUnit=\"grads\"/>\n  </Units>\n";
    if (!crs_.empty()) {
        s += "  <CoordinateSystem";
        AppendUtf8Attribute(s, "name", crs_);
        const std::string epsg = EpsgCode(crs_);
        if (!epsg.empty()) AppendAttribute(s, "epsgCode", epsg);
        s += "/>\n";
    }
    if (metadata != nullptr && !metadata->empty()) {
        // Without a JOB value the project takes the header's title as its name.
        std::string job = MetadataValue(*metadata, "JOB");
        if (job.empty()) job = MetadataTitle(*metadata);
        s += "  <Project";
        AppendAttribute(s, "name", job);
        s += " desc=\"the download's header lines\">\n    <Feature name=\"header\">\n";
        for (const auto& [key, value] : *metadata) {
            s += "      <Property";
            // A header line without a key is kept under the label "text".
            AppendAttribute(s, "label", key.empty() ? std::string_view("text") : key);
            AppendAttribute(s, "value", value);
            s += "/>\n";
        }
        s += "    </Feature>\n  </Project>\n";
    }
    s += "  <Application";
    AppendUtf8Attribute(s, "name", application_);
    AppendUtf8Attribute(s, "version", version_);
    s += "/>\n";
    out_.Append(s);
}

void LandXmlWriter::OpenSetup(const ImpPolData& record)
{
    std::string& s = line_;
    s.clear();
    if (!surveyOpen_) {
        s += "  <Survey>\n";
        surveyOpen_ = true;
    }
    // The id comes from a running count, setup1 first, because a station occupied twice would
    // repeat its name.
    ++setups_;
    const std::string_view station = FieldBytes(record.StaName);
    s += "    <InstrumentSetup id=\"setup" + std::to_string(setups_) + "\"";
    AppendAttribute(s, "stationName", station);
    AppendNumberAttribute(s, "instrumentHeight", record.InstHeight);
    s += ">\n      <InstrumentPoint";
    AppendAttribute(s, "pntRef", station);
    s += "/>\n";
    out_.Append(s);
    setupOpen_ = true;
    // Copied, since a view owns no bytes and the next Write brings another record to compare with.
    setupStation_.assign(station.data(), station.size());
    setupHeight_ = record.InstHeight;
}

void LandXmlWriter::CloseSetup()
{
    // Makes a second call harmless, so callers need not know whether a setup is open.
    if (!setupOpen_) return;
    out_.Append("    </InstrumentSetup>\n");
    setupOpen_ = false;
}

void LandXmlWriter::Write(const OutputRecord& output)
{
    if (!opened_) Open(nullptr);
    const ImpPolData& record = output.record;
    // A setup's records come before its Station; a record of another
    // station or instrument height without one between starts a setup too.
    if (setupOpen_ && (FieldBytes(record.StaName) != setupStation_ ||
                       !SameNumber(record.InstHeight, setupHeight_)))
        CloseSetup();
    // Covers the first record, the first after Station, and one whose station or height has just
    // closed the setup above.
    if (!setupOpen_) OpenSetup(record);
    std::string& s = line_;
    s = "      <RawObservation";
    AppendNumberAttribute(s, "horizAngle", record.HorizAngle);
    AppendNumberAttribute(s, "zenithAngle", record.ZenithAngle);
    AppendNumberAttribute(s, "slopeDistance", record.SlopeDist);
    AppendNumberAttribute(s, "targetHeight", record.TargetHeight);
    s += ">\n        <TargetPoint";
    AppendAttribute(s, "pntRef", FieldBytes(record.PtName));
    s += "/>\n      </RawObservation>\n";
    out_.Append(s);
}

void LandXmlWriter::Station(const OutputStation& /*station*/)
{
    // The station's records came before it: its setup ends here. A
    // station without records observed nothing and gets no setup.
    CloseSetup();
}

void LandXmlWriter::BeginPoints()
{
    if (!opened_) Open(nullptr);
    CloseSetup();
    // A job without records gets no Survey element. Setting surveyClosed_ keeps Finish from
    // writing the end tag again.
    if (surveyOpen_ && !surveyClosed_) {
        out_.Append("  </Survey>\n");
        surveyClosed_ = true;
    }
    out_.Append("  <CgPoints>\n");
}

void LandXmlWriter::AddPoint(const JobPoint& p)
{
    // Tested before anything is appended, so a skipped point leaves no half-written element.
    if (!HasFiniteCoordinates(p.point)) {
        ++skipped_;
        return;
    }
    std::string& s = line_;
    s = "    <CgPoint";
    AppendAttribute(s, "name", p.name);
    if (!p.code.empty()) AppendAttribute(s, "code", p.code);
    const CodeEntry* listed = FindRecordCode(codes_, p.code);
    if (listed != nullptr && !listed->description.empty())
        AppendUtf8Attribute(s, "desc", listed->description);
    s += '>';
    // Northing goes first: easting 500000.5, northing 5400000.25 and height 312.4 give "5400000.25
    // 500000.5 312.4".
    AppendNumber(s, p.point.northing);
    s += ' ';
    AppendNumber(s, p.point.easting);
    s += ' ';
    AppendNumber(s, p.point.height);
    s += "</CgPoint>\n";
    out_.Append(s);
}

// No flag tells that CgPoints is open, so this must follow each BeginPoints and come before
// Finish, which does not close the element.
void LandXmlWriter::EndPoints()
{
    out_.Append("  </CgPoints>\n");
}

void LandXmlWriter::Finish()
{
    // A job with no calls before this one still becomes a complete document. End tags follow from
    // the inside out, with the Survey closed here if BeginPoints never came. Call it once: the
    // root's end tag has no flag.
    if (!opened_) Open(nullptr);
    CloseSetup();
    if (surveyOpen_ && !surveyClosed_) out_.Append("  </Survey>\n");
    surveyClosed_ = true;
    out_.Append("</LandXML>\n");
    out_.Close();
}

}  // namespace r326
