/*
 * Holds the command line's options as one table, from which parsing, name suggestions and the help
 * text are all drawn. The parser looks a row up with FindOption. For a row that takes a value it
 * calls the row's `take` function, which checks the text and stores it in ParsedOptions; a switch
 * sets the bool its row points at, and a command is handed back. A bad value throws a usage
 * Failure at once, while rules between options wait until the whole line is parsed. A new option
 * needs a row here, and its place in the table is its place in the help.
 */
#include "tools/r326-import/option_table.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "text/error_kind.h"
#include "text/did_you_mean.h"
#include "tools/r326-import/output_formats.h"

namespace r326 {

namespace {

Failure UsageError(const std::string& message)
{
    return Failure{ErrorKind::Usage, message};
}

// `value`, which the option of `row` needs not to be empty.
const std::string& Required(const OptionRow& row, const std::string& value)
{
    // An option given as "--crs=" arrives here with an empty value and gets the same message as
    // one whose value is missing altogether.
    if (value.empty()) throw UsageError(row.needs);
    return value;
}

// A number of an option: the whole text, finite; `positive` asks for > 0.
double ParseOptionNumber(const std::string& name, const std::string& text, bool positive)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and skips no leading space or plus sign, so the decimal sign
    // is a point everywhere. It stops at the first character that does not fit: "1.5x" leaves
    // `ptr` before the x and is refused. It also reads "inf" and "nan", which is why isfinite is
    // asked as well.
    const std::from_chars_result parsed = std::from_chars(text.data(), end, value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value) ||
        (positive && !(value > 0.0)))
        throw UsageError(name + (positive ? " takes a number above 0" : " takes a number") + ", not '" +
                         text + "'");
    return value;
}

// Stores the format twice: as the enum values the run uses, and as the text given, which tells
// ResolveFormat that --format was used. ResolveFormat looks that text up again without testing for
// null, so an unknown name must be refused here.
void TakeFormat(const OptionRow& /*row*/, const std::string& value, ParsedOptions& parsed)
{
    const FormatEntry* entry = FormatNamed(value);
    if (entry == nullptr) {
        std::vector<std::string> names;
        for (const FormatEntry& format : Formats()) names.emplace_back(format.name);
        std::string suggestion = DidYouMean(value, names);
        // With no near name to suggest, the message lists all the names instead.
        if (suggestion.empty()) suggestion = " (" + FormatNameList() + ")";
        throw UsageError("unknown format '" + value + "'" + suggestion);
    }
    parsed.options.format = entry->format;
    parsed.options.gisFormat = entry->gisFormat;
    parsed.format = value;
}

// A --station value is checked by the run, with the station's other rows.
void TakeStation(const OptionRow& /*row*/, const std::string& value, ParsedOptions& parsed)
{
    // Each use adds an entry, in the order of the command line, as the option may be repeated.
    parsed.options.stationOptions.push_back(value);
}

// A path or name the option sets; it may not be empty.
template <std::string Options::*kPath>
void TakePath(const OptionRow& row, const std::string& value, ParsedOptions& parsed)
{
    // The field is a template argument, so each path option gets a function of its own that fits
    // the TakeValue pointer of its row. Given twice, the option keeps the later value.
    parsed.options.*kPath = Required(row, value);
}

// A file the option adds to its list; it may not be empty.
template <std::vector<std::string> Options::*kFiles>
void TakeFile(const OptionRow& row, const std::string& value, ParsedOptions& parsed)
{
    (parsed.options.*kFiles).push_back(Required(row, value));
}

// A tolerance of the survey's checks: a number of 0 or more.
template <double CheckTolerances::*kTolerance>
void TakeTolerance(const OptionRow& row, const std::string& value, ParsedOptions& parsed)
{
    // Zero is a valid tolerance, so the parser is not asked for a positive number; the sign is
    // tested below with a message of its own.
    const double tolerance = ParseOptionNumber(row.Name(), value, false);
    if (tolerance < 0.0)
        throw UsageError(std::string(row.Name()) + " takes a number of 0 or more, not '" + value + "'");
    parsed.options.tolerances.*kTolerance = tolerance;
}

// A standard deviation of the adjustment: a number above 0.
template <double Options::*kSd>
void TakeSd(const OptionRow& row, const std::string& value, ParsedOptions& parsed)
{
    // Zero is refused together with the negatives, unlike in the tolerances and in --sd-centering.
    parsed.options.*kSd = ParseOptionNumber(row.Name(), value, true);
}

// Whether all of `value` is a whole number that `whole` can hold (into
// `whole`): digits, a minus sign first only for a signed type.
template <class Whole>
bool ReadWhole(const std::string& value, Whole& whole)
{
    // A number too large for the type fails with an error code and leaves `whole` alone. A number
    // with a tail, such as "12x", writes 12 and still returns false, so callers must not use
    // `whole` after a false result.
    const char* end = value.data() + value.size();
    const std::from_chars_result read = std::from_chars(value.data(), end, whole);
    return !value.empty() && read.ec == std::errc() && read.ptr == end;
}

// Reads straight into the options, so the type of `limit` sets the largest count accepted. A
// refused value ends the parse by the exception.
void TakeLimit(const OptionRow& /*row*/, const std::string& value, ParsedOptions& parsed)
{
    if (!ReadWhole(value, parsed.options.limit))
        throw UsageError("--limit takes a count from 0 to 4294967295, not '" + value + "'");
    // Zero is a valid limit, so the number alone could not tell that the option was given.
    parsed.options.bounded = true;
}

// Reads into a signed int so that "-1" parses as a number and then fails the range test. It gets
// the same message as text that is no number at all.
void TakeDecimals(const OptionRow& /*row*/, const std::string& value, ParsedOptions& parsed)
{
    int decimals = -1;
    if (!ReadWhole(value, decimals) || decimals < 0 || decimals > kMaxPointDecimals)
        throw UsageError("--decimals takes a count from 0 to " + std::to_string(kMaxPointDecimals) +
                         ", not '" + value + "'");
    parsed.options.decimals = decimals;
}

// The type is unsigned, for which from_chars accepts no minus sign: "-1" fails in ReadWhole and 0
// in the range test. `threads` reaches the options only after both.
void TakeThreads(const OptionRow& /*row*/, const std::string& value, ParsedOptions& parsed)
{
    unsigned threads = 0;
    if (!ReadWhole(value, threads) || threads < 1 || threads > kMaxThreads)
        throw UsageError("--threads takes 1 to " + std::to_string(kMaxThreads) + ", not '" + value +
                         "'");
    parsed.options.threads = threads;
}

// "A,B": A mm above 0, B ppm of 0 or more.
void TakeSdDistance(const OptionRow& row, const std::string& value, ParsedOptions& parsed)
{
    // Splits at the first comma: "3,2" gives 3 mm and 2 ppm. A second comma stays in the B part
    // and makes it fail as a number, as does an empty part on either side.
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos) throw UsageError(row.needs);
    parsed.options.sdDistanceMm = ParseOptionNumber(row.Name(), value.substr(0, comma), true);
    // B is parsed without the positive test because 0 ppm is allowed: the distance's SD is then
    // the constant A part alone. A negative B is refused on the next line.
    parsed.options.sdDistancePpm = ParseOptionNumber(row.Name(), value.substr(comma + 1), false);
    if (parsed.options.sdDistancePpm < 0.0) throw UsageError("--sd-distance takes B of 0 or more");
}

// Takes any finite coefficient, 0 and negative ones included; no range is tested.
void TakeRefraction(const OptionRow& row, const std::string& value, ParsedOptions& parsed)
{
    parsed.options.refractionK = ParseOptionNumber(row.Name(), value, false);
    // The flag carries the fact that K was given, which the value cannot, as 0 is a coefficient
    // like any other.
    parsed.options.refraction = true;
}

// The range a combined grid scale factor is taken in: a projection's scale
// within some 1 % of 1 (UTM 0.9996 to 1.001) and a height factor of a few
// hundred ppm.
constexpr double kLowestScaleFactor = 0.9;
// Both bounds are themselves accepted. The message in TakeScaleFactor spells the range out as
// text, so a change here must be made there too.
constexpr double kHighestScaleFactor = 1.1;
// The largest geoid separation taken, m: the geoid lies within some 110 m
// of the ellipsoid everywhere.
constexpr double kLargestGeoidSeparation = 200.0;

// Zero and negative numbers are refused by the parser with its own message; a positive number
// outside the range, such as 1.2, gets the one below.
void TakeScaleFactor(const OptionRow& row, const std::string& value, ParsedOptions& parsed)
{
    const double factor = ParseOptionNumber(row.Name(), value, true);
    if (factor < kLowestScaleFactor || factor > kHighestScaleFactor)
        throw UsageError("--scale-factor takes a combined scale factor from 0.9 to 1.1, not '" +
                         value + "'");
    parsed.options.scaleFactor = factor;
    // Tells a factor of 1 that was given from no factor at all: the help says that with --crs the
    // default comes from the projection, and that 1 means none.
    parsed.options.scaleFactorGiven = true;
}

// The sign is kept and only the size is limited, so -200 and 200 are both taken and 200.5 is not.
// The message repeats the limit as text and has to follow kLargestGeoidSeparation.
void TakeGeoidSeparation(const OptionRow& row, const std::string& value, ParsedOptions& parsed)
{
    const double separation = ParseOptionNumber(row.Name(), value, false);
    if (std::fabs(separation) > kLargestGeoidSeparation)
        throw UsageError("--geoid-separation takes metres from -200 to 200, not '" + value + "'");
    parsed.options.geoidSeparation = separation;
    // A separation of 0 is also the default, so only this flag shows that it was given.
    parsed.options.geoidSeparationGiven = true;
}

// A traverse's angular limit in mgon: a number above 0.
void TakeAngularLimit(const OptionRow& row, const std::string& value, ParsedOptions& parsed)
{
    // The field is in `limits`, a struct inside the options, which a pointer to a member of
    // Options cannot reach; hence a function of its own rather than TakeSd.
    parsed.options.limits.angularMgon = ParseOptionNumber(row.Name(), value, true);
}

// A traverse's linear limit: 1:N, or N alone, with N above 0.
void TakeLinearLimit(const OptionRow& row, const std::string& value, ParsedOptions& parsed)
{
    // rfind from position 0 is a test for the prefix: "1:10000" becomes "10000", and "10000" stays
    // as it is. "2:5000" is left whole and fails at its colon.
    const std::string ratio = value.rfind("1:", 0) == 0 ? value.substr(2) : value;
    try {
        parsed.options.limits.linearRatio = ParseOptionNumber(row.Name(), ratio, true);
    } catch (const Failure&) {
        // Replaces the number parser's message, which would quote the ratio without its "1:" and
        // not mention the form 1:N. The parser throws before the assignment, so the earlier limit
        // is still in place.
        throw UsageError("--linear-limit takes a ratio 1:N with N above 0, not '" + value + "'");
    }
}

// The word must match exactly, capitals included. As the test lets only two words through, the
// choice below needs no third case.
void TakeTraverseRule(const OptionRow& /*row*/, const std::string& value, ParsedOptions& parsed)
{
    if (value != "none" && value != "compass")
        throw UsageError("--traverse takes none or compass, not '" + value + "'");
    parsed.options.traverseRule = value == "none" ? TraverseRule::None : TraverseRule::Compass;
}

// The centring SD in mm: a number of 0 or more (0: no centring term).
void TakeSdCentering(const OptionRow& row, const std::string& value, ParsedOptions& parsed)
{
    // Parsed without the positive test, as 0 is allowed here and switches the term off.
    const double sd = ParseOptionNumber(row.Name(), value, false);
    if (sd < 0.0) throw UsageError("--sd-centering takes a number of 0 or more, not '" + value + "'");
    parsed.options.sdCenteringMm = sd;
}

// Which sigma0 the adjustment's SDs and ellipses rest on.
void TakeSigma0(const OptionRow& /*row*/, const std::string& value, ParsedOptions& parsed)
{
    if (value != "a-priori" && value != "a-posteriori")
        throw UsageError("--sigma0 takes a-priori or a-posteriori, not '" + value + "'");
    // Assigned in both cases rather than only set to true, so a later "--sigma0 a-priori" takes
    // back an earlier a-posteriori.
    parsed.options.sigma0APosteriori = value == "a-posteriori";
}

// The transformation --fit-to fits the job by.
void TakeFitKind(const OptionRow& /*row*/, const std::string& value, ParsedOptions& parsed)
{
    if (value != "similarity" && value != "rigid")
        throw UsageError("--fit takes similarity or rigid, not '" + value + "'");
    // A rigid fit without --fit-to is refused in CheckCombinations, not here: --fit-to may still
    // follow on the command line.
    parsed.options.fitKind = value == "rigid" ? FitKind::Rigid : FitKind::Similarity;
}

// The rows of the table, each kind of option with the fields it uses.
constexpr OptionRow ValueRow(const char* shortName, const char* longName, const char* valueName,
                             TakeValue take, const char* needs, const char* help)
{
    // The fields are filled by position, and OptionRow has `help` before `needs` while the
    // parameters have them the other way round. Both are plain strings, so a mix-up would compile
    // and show the help text as an error message. Command::Import only fills the last field: the
    // parser does not read it for this kind.
    return {shortName, longName, OptionKind::Value, valueName, help, needs, take, nullptr,
            Command::Import};
}
// The parser sets the bool `setting` points at to true and has no form that sets it to false, so a
// switch can only turn on something that is off by default.
constexpr OptionRow SwitchRow(const char* shortName, const char* longName, bool Options::*setting,
                              const char* help)
{
    return {shortName, longName, OptionKind::Switch, nullptr, help, nullptr, nullptr, setting,
            Command::Import};
}
// The parser notes the command and goes on, so of several commands the last one counts, and a
// usage error later on the line is still reported. With a command other than Import no input file
// is needed.
constexpr OptionRow CommandRow(const char* shortName, const char* longName, Command command,
                               const char* help)
{
    return {shortName, longName, OptionKind::Command, nullptr, help, nullptr, nullptr, nullptr,
            command};
}

// The help before the options, and after them.
constexpr const char* kHelpHead =
    "Usage: r326-import [OPTIONS] FILE...\n"
    "Imports a Pentax R-326N download through the r326_quorvane plug-in and\n"
    "writes its polar observation records. FILE '-' reads the standard input.\n"
    "Several FILEs are one job, imported in order (a job over several days):\n"
    "each is its own download, the survey carries on from one to the next,\n"
    "and every output is one for the job.\n"
    "The format follows the extension of -o FILE (.txt .csv .jsonl .xml\n"
    ".gpkg .geojson .kml .dxf) unless --format names one; --formats lists them.\n"
    "\n"
    "Exit codes: 0 done, 64 usage error, 65 no point blocks, a bad station,\n"
    "control or code-list file row, a --fit-to file of too few common points,\n"
    "or warnings with --strict or --check, 66 a file cannot be opened,\n"
    "70 the plug-in or GIS module cannot be loaded, 71 out of memory, 73 the\n"
    "output file exists or cannot be created, 74 reading or writing failed.\n"
    "\n"
    "Options:\n";
// Begins with a line end, which together with the one that closes the last option entry gives the
// empty line before the examples.
constexpr const char* kHelpTail =
    "\n"
    "Examples:\n"
    "  $ r326-import --check site.txt\n"
    "  $ r326-import --control known.csv -o site.csv site.txt\n"
    "  $ r326-import --control known.csv -o a.dxf --plot a.svg a.txt\n"
    "  $ r326-import --control k.csv --crs EPSG:25833 -o a.gpkg a.txt\n"
    "  $ r326-import --control known.csv -o job.csv day1.txt day2.txt\n";

// The help's option entries: the option from column 3, its description
// from this column (counted from 0).
constexpr std::size_t kHelpOptionIndent = 2;
// The descriptions in the table are broken into lines by hand to fit beside this margin, so a
// wider column makes every help line longer.
constexpr std::size_t kHelpDescriptionColumn = 25;

// The option as the help shows it: "-q, --quiet", "--format=NAME", "-o FILE".
std::string HelpLabel(const OptionRow& row)
{
    // This row has neither a short nor a long name, so its label cannot be put together from the
    // fields like the others.
    if (row.kind == OptionKind::EndOfOptions) return "--";
    std::string label;
    if (row.shortName != nullptr) label = row.shortName;
    if (row.shortName != nullptr && row.longName != nullptr) label += ", ";
    if (row.longName != nullptr) label += row.longName;
    // A long name decides for "=", also in a row that has both names. The space form is left to
    // rows with a short name alone.
    if (row.valueName != nullptr) label += (row.longName != nullptr ? "=" : " ") + std::string(row.valueName);
    return label;
}

// The help's entry of `row`: its label, then its description from
// kHelpDescriptionColumn, on the label's line when there is room.
std::string HelpEntry(const OptionRow& row)
{
    std::string entry = std::string(kHelpOptionIndent, ' ') + HelpLabel(row);
    const std::string margin(kHelpDescriptionColumn, ' ');
    // The test is strict so that at least one space parts label and description. "  --format=NAME"
    // has 15 characters and is filled up to 25; "  --orientation-tolerance=MGON" has 30, so its
    // description starts on the next line, after the margin.
    if (entry.size() < kHelpDescriptionColumn)
        entry.resize(kHelpDescriptionColumn, ' ');
    else
        entry += "\n" + margin;
    // A line end inside the description is followed by the margin, which keeps all its lines in
    // one column. The table's texts therefore hold no indentation of their own.
    for (const char* c = row.help; *c != '\0'; ++c) entry += *c == '\n' ? "\n" + margin : std::string(1, *c);
    return entry + "\n";
}

// Every option, in the order of the help.
constexpr OptionRow kOptionRows[] = {
    ValueRow(nullptr, "--format", "NAME", TakeFormat,
             "--format needs a format name (r326-import --formats lists them)",
             "table (default), csv, jsonl, pnezd (point list for\n"
             "CAD), points (point list CSV), landxml (LandXML 1.2),\n"
             "gpkg, geojson, kml or dxf (with -o); any case"),
    CommandRow(nullptr, "--formats", Command::Formats,
               "list the formats and their extensions, and exit"),
    ValueRow(nullptr, "--decimals", "N", TakeDecimals, "--decimals needs a count",
             "decimals of the point lists' coordinates (pnezd,\n"
             "points), 0 to 9 (default 4: 0.1 mm)"),
    ValueRow(nullptr, "--crs", "CRS", TakePath<&Options::crs>, "--crs needs a coordinate system",
             "the coordinates' coordinate system (EPSG:25833, WKT,\n"
             "PROJ); GeoJSON and KML need it (WGS 84 lon/lat);\n"
             "GIS files carry it, -o X.csv gets X.prj; the plot\n"
             "and the report name it in their title block"),
    ValueRow("-o", nullptr, "FILE", TakePath<&Options::outputPath>, "-o needs a file name",
             "write the output to FILE ('-': standard output)"),
    SwitchRow(nullptr, "--force", &Options::force,
              "replace output files that exist (a symlink itself)"),
    ValueRow(nullptr, "--station", "NAME=E,N,H[,O]", TakeStation,
             "--station needs NAME=E,N,H[,ORIENT]",
             "coordinates of station NAME, orientation O in gon\n"
             "(repeatable)"),
    ValueRow(nullptr, "--stations", "FILE", TakeFile<&Options::stationFiles>,
             "--stations needs a file name",
             "station coordinates from a CSV file with the header\n"
             "name,easting,northing,height[,orientation]"),
    ValueRow(nullptr, "--control", "FILE", TakeFile<&Options::controlFiles>,
             "--control needs a file name",
             "known points from a CSV file with the header\n"
             "name,easting,northing,height: stations of those\n"
             "names take their coordinates, observations of them\n"
             "orient the station"),
    ValueRow(nullptr, "--codes", "FILE", TakePath<&Options::codeListPath>,
             "--codes needs a file name",
             "the office's code list, a CSV file with the header\n"
             "code,description[,layer,colour,symbol]: a point\n"
             "code not in it is a warning; the GIS and LandXML\n"
             "files get the descriptions, the DXF the layers and\n"
             "colours, the plan the symbols and colours"),
    SwitchRow(nullptr, "--curvature", &Options::curvature,
              "add the earth-curvature term to the point heights"),
    ValueRow(nullptr, "--orientation-tolerance", "MGON",
             TakeTolerance<&CheckTolerances::orientationMgon>,
             "--orientation-tolerance needs a number of mgon",
             "warn of a backsight this far from the others or from\n"
             "the given orientation (default 5)"),
    ValueRow(nullptr, "--backsight-tolerance", "MM", TakeTolerance<&CheckTolerances::backsightMm>,
             "--backsight-tolerance needs a number of mm",
             "warn of a backsight whose distance or height\n"
             "difference differs this much from the coordinates'\n"
             "(default 10), and of a free station's known point\n"
             "that misses its fit by this much"),
    ValueRow(nullptr, "--face-tolerance", "MGON", TakeTolerance<&CheckTolerances::faceMgon>,
             "--face-tolerance needs a number of mgon",
             "warn of a pointing in both faces with c or i beyond\n"
             "(default 10)"),
    ValueRow(nullptr, "--repeat-tolerance", "MM", TakeTolerance<&CheckTolerances::repeatMm>,
             "--repeat-tolerance needs a number of mm",
             "warn of a point determined again this far from its\n"
             "earlier determinations (default 10)"),
    ValueRow(nullptr, "--angular-limit", "MGON", TakeAngularLimit,
             "--angular-limit needs a number of mgon",
             "warn of a traverse's angular misclosure beyond this\n"
             "(default 3 x sd-direction x sqrt(2 x angles))"),
    ValueRow(nullptr, "--linear-limit", "1:N", TakeLinearLimit, "--linear-limit needs a ratio 1:N",
             "warn of a traverse's linear misclosure beyond 1:N of\n"
             "its length, at least 5 mm (default 1:10000)"),
    ValueRow(nullptr, "--traverse", "RULE", TakeTraverseRule, "--traverse needs none or compass",
             "none (default): misclosures reported only; compass:\n"
             "distributed by the compass rule within the limits"),
    ValueRow(nullptr, "--sd-centering", "MM", TakeSdCentering,
             "--sd-centering needs a standard deviation in mm",
             "SD of the centring of instrument and targets, per\n"
             "axis; weighs the backsights and, with --adjust, the\n"
             "observations (default 1.0 mm)"),
    ValueRow(nullptr, "--station-report", "FILE", TakePath<&Options::stationReportPath>,
             "--station-report needs a file name",
             "one CSV row per station: coordinates, orientation,\n"
             "backsights"),
    SwitchRow(nullptr, "--adjust", &Options::adjust,
              "adjust the whole job by least squares: the outputs\n"
              "get the adjusted coordinates and their SDs; error\n"
              "ellipses, global test, blunders named on their line"),
    ValueRow(nullptr, "--sd-direction", "MGON", TakeSd<&Options::sdDirectionMgon>,
             "--sd-direction needs a standard deviation in mgon",
             "SD of a direction for --adjust (default 1.0 mgon)"),
    ValueRow(nullptr, "--sd-distance", "A,B", TakeSdDistance,
             "--sd-distance needs A,B (mm and ppm)",
             "SD of a distance, A mm + B ppm (default 3,2)"),
    ValueRow(nullptr, "--sd-zenith", "MGON", TakeSd<&Options::sdZenithMgon>,
             "--sd-zenith needs a standard deviation in mgon",
             "SD of a zenith angle (default 1.5 mgon)"),
    ValueRow(nullptr, "--sigma0", "WHICH", TakeSigma0, "--sigma0 needs a-priori or a-posteriori",
             "a-priori (default) or a-posteriori: the SDs and\n"
             "ellipses scaled by the adjustment's sigma0"),
    ValueRow(nullptr, "--refraction", "K", TakeRefraction, "--refraction needs a coefficient K",
             "heights with the term (1-K) D^2/2R (curvature and\n"
             "refraction)"),
    ValueRow(nullptr, "--residuals", "FILE.csv", TakePath<&Options::residualsPath>,
             "--residuals needs a file name",
             "with --adjust, one CSV row per observation: residual,\n"
             "SD, redundancy number, standardized residual, flag"),
    ValueRow(nullptr, "--fit-to", "FILE.csv", TakePath<&Options::fitToPath>,
             "--fit-to needs a file name",
             "fit the job onto the known points of FILE (header\n"
             "name,easting,northing,height) that it shares by\n"
             "name: every output in the fitted system"),
    ValueRow(nullptr, "--fit", "KIND", TakeFitKind, "--fit needs similarity or rigid",
             "similarity (default: shift, rotation, scale) or\n"
             "rigid (without scale), for --fit-to"),
    ValueRow(nullptr, "--plot", "FILE.svg", TakePath<&Options::plotPath>,
             "--plot needs a file name", "a plan view of the stations and points"),
    ValueRow(nullptr, "--report", "FILE.html", TakePath<&Options::reportPath>,
             "--report needs a file name",
             "a self-contained report page: plan, stations,\n"
             "records"),
    SwitchRow(nullptr, "--keep-line-endings", &Options::keepLineEndings,
              "hand the download over byte for byte, without\n"
              "giving LF line ends a CR"),
    ValueRow(nullptr, "--limit", "N", TakeLimit, "--limit needs a number",
             "bounded import: the grid's line limit is N reads"),
    ValueRow(nullptr, "--threads", "N", TakeThreads, "--threads needs a number",
             "3 (default): the download's diagnostics, and the\n"
             "survey and writers, run beside the import, the rows\n"
             "formatted beside the survey; 2: the rows on the\n"
             "survey's thread; 1: all on one thread (the same\n"
             "output)"),
    ValueRow(nullptr, "--plugin", "PATH", TakePath<&Options::pluginPath>, "--plugin needs a path",
             "the plug-in module to load (default: the installed\n"
             "one)"),
    SwitchRow("-q", "--quiet", &Options::quiet,
              "no notes, warnings or summary on stderr (errors\n"
              "still)"),
    SwitchRow(nullptr, "--strict", &Options::strict,
              "any warning about the download makes the exit code\n"
              "65 (the output is still written)"),
    SwitchRow(nullptr, "--check", &Options::check,
              "write no records: the download's warnings and a\n"
              "summary, exit 0 when it is clean, 65 otherwise"),
    ValueRow(nullptr, "--scale-factor", "K", TakeScaleFactor,
             "--scale-factor needs a combined scale factor K",
             "reduce horizontal distances to the grid by K\n"
             "(default with --crs: from its projection; 1: none)"),
    ValueRow(nullptr, "--geoid-separation", "M", TakeGeoidSeparation,
             "--geoid-separation needs metres",
             "with --crs, heights are M below the ellipsoid's\n"
             "for the height factor (default 0: ellipsoidal)"),
    CommandRow("-h", "--help", Command::Help, "show this help and exit"),
    CommandRow(nullptr, "--version", Command::Version, "show the version and exit"),
    {nullptr, nullptr, OptionKind::EndOfOptions, nullptr,
     "end of the options: what follows is FILE...",
     nullptr, nullptr, nullptr, Command::Import},
};

}  // namespace

// The one way the functions below reach the table.
const std::vector<OptionRow>& OptionRows()
{
    // Built on the first call and not changed afterwards. FindOption and JoinedShortOption return
    // pointers into this vector, which stay valid for that reason; a copy made on each call would
    // leave them dangling.
    static const std::vector<OptionRow> rows(std::begin(kOptionRows), std::end(kOptionRows));
    return rows;
}

// Matches the whole name only: an abbreviation such as "--stat" is unknown and leads to a
// suggestion. The caller must cut a joined value off first, as "--crs=X" equals no name in the
// table.
const OptionRow* FindOption(const std::string& name)
{
    for (const OptionRow& row : OptionRows()) {
        if (row.kind == OptionKind::EndOfOptions) continue;
        // The null tests have to come first, since comparing a std::string with a null pointer is
        // undefined and most rows lack a short name.
        if ((row.shortName != nullptr && name == row.shortName) ||
            (row.longName != nullptr && name == row.longName))
            return &row;
    }
    return nullptr;
}

// Finds the option in an argument such as "-osite.csv", whose value follows the short name
// directly. Switches are passed over, so "-qx" is not read as -q with a value and ends up as an
// unknown option.
const OptionRow* JoinedShortOption(const std::string& arg)
{
    for (const OptionRow& row : OptionRows()) {
        if (row.kind != OptionKind::Value || row.shortName == nullptr) continue;
        const std::string name = row.shortName;
        // The argument must be longer than the name. A bare "-o" gives null here, and the parser
        // then takes its value from the next argument.
        if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0) return &row;
    }
    return nullptr;
}

// Collects the names DidYouMean may propose for an unknown option: those that take a value first,
// then commands, then switches, each group in table order. A kind missing from this list is never
// suggested, which keeps the "--" row out; a new kind has to be added by hand.
std::vector<std::string> SuggestedNames()
{
    std::vector<std::string> names;
    for (OptionKind kind : {OptionKind::Value, OptionKind::Command, OptionKind::Switch})
        for (const OptionRow& row : OptionRows()) {
            if (row.kind != kind) continue;
            if (row.longName != nullptr) names.emplace_back(row.longName);
            if (row.shortName != nullptr) names.emplace_back(row.shortName);
        }
    return names;
}

// The entries follow the table's order and each ends its own line, so head, entries and tail are
// joined without separators. An option cannot be accepted and yet be absent from the help, as both
// read the same rows.
std::string UsageText()
{
    std::string text = kHelpHead;
    for (const OptionRow& row : OptionRows()) text += HelpEntry(row);
    return text + kHelpTail;
}

}  // namespace r326
