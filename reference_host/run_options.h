#pragma once
// What one run of the reference host does, as the command line gave it.

#include <cstdint>
#include <string>
#include <vector>

#include "reading/download_file.h"
#include "survey/similarity_fit.h"
#include "survey/traverse_solver.h"
#include "writers/gis/gis_formats.h"
#include "writers/point_list_text.h"

namespace r326 {

// The --threads setting at most: 1 runs everything on the plug-in's
// thread; 2 adds one for the survey and the writers and one for the
// host's reading of the download (its diagnostics); 3 adds one that
// formats the rows of the record output.
inline constexpr unsigned kMaxThreads = 3;
// Threads of a run by default: all it can use.
inline constexpr unsigned kDefaultThreads = kMaxThreads;

// The records' format: a text format, or one of the GIS formats (gisFormat).
// Pnezd is the point list CAD programs import: point, northing, easting,
// elevation, description; Points the same list as CSV with a header. Both
// are one row per point, not per record.
// Landxml is LandXML 1.2: the points and the observations per setup.
enum class OutputFormat { Table, Csv, Jsonl, Pnezd, Points, Landxml, Gis };

struct Options {
    bool bounded = false;
    std::uint32_t limit = 0;
    OutputFormat format = OutputFormat::Table;
    GisFormat gisFormat = GisFormat::Gpkg;  // with OutputFormat::Gis
    int decimals = kDefaultPointDecimals;   // --decimals: the point lists' coordinates
    std::string crs;          // --crs: the GIS output's coordinate system; empty: none
    std::string pluginPath;   // empty: the installed plug-in or the one beside the executable
    std::string outputPath;   // empty or "-": standard output
    bool force = false;       // replace an existing output file
    std::vector<std::string> stationOptions;  // NAME=E,N,H[,ORIENT], in order
    std::vector<std::string> stationFiles;
    std::vector<std::string> controlFiles;  // known points: name,easting,northing,height
    std::string codeListPath;               // --codes FILE.csv; empty: none
    std::string stationReportPath;          // --station-report FILE; empty: none
    std::string plotPath;                   // --plot FILE.svg; empty: none
    std::string reportPath;                 // --report FILE.html; empty: none
    bool curvature = false;
    CheckTolerances tolerances;  // the survey's checks
    TraverseLimits limits;       // --angular-limit, --linear-limit
    TraverseRule traverseRule = TraverseRule::None;  // --traverse
    bool keepLineEndings = false;
    bool quiet = false;
    bool progress = false;    // a progress line on stderr (set by RunImport: a terminal, no --quiet)
    bool strict = false;      // any warning about the download makes the exit code 65
    bool check = false;       // no records: the download's diagnostics and a summary only
    // 1: everything on the caller's thread; 2: the survey and the writers
    // on one of their own; 3: the record output's rows on a third.
    unsigned threads = kDefaultThreads;
    // The downloads of the job, imported in this order ("-": standard input).
    std::vector<std::string> files;
    // --adjust: the least-squares adjustment of the whole job, after the import.
    bool adjust = false;
    double sdDirectionMgon = 1.0;   // --sd-direction
    double sdDistanceMm = 3.0;      // --sd-distance A,B: A mm ...
    double sdDistancePpm = 2.0;     // ... + B ppm
    double sdZenithMgon = 1.5;      // --sd-zenith
    double sdCenteringMm = 1.0;     // --sd-centering: instrument and each target, per axis
    bool sigma0APosteriori = false; // --sigma0 a-posteriori
    bool refraction = false;        // --refraction K given
    double refractionK = 0.0;
    std::string residualsPath;      // --residuals FILE.csv; empty: none
    // --fit-to FILE.csv: the job fitted onto the known points of FILE
    // after the survey (or the adjustment), by --fit's transformation.
    std::string fitToPath;
    FitKind fitKind = FitKind::Similarity;
    bool scaleFactorGiven = false;  // --scale-factor K: the combined grid scale factor
    double scaleFactor = 1.0;
    bool geoidSeparationGiven = false;  // --geoid-separation M
    double geoidSeparation = 0.0;       // m, ellipsoidal height minus the job's height

    // Coordinates are given (stations or control points).
    bool GivesCoordinates() const
    {
        return !stationOptions.empty() || !stationFiles.empty() || !controlFiles.empty();
    }
    // The outputs show the points' coordinates: given ones, or those of
    // the fit (a job without coordinates given is surveyed on a local grid
    // and fitted from there).
    bool LocatesPoints() const { return GivesCoordinates() || !fitToPath.empty(); }
    // Horizontal distances may be reduced to the grid: coordinates are
    // given, and --scale-factor other than 1 or --crs (whose projection,
    // when it has one, gives the factor). A job on a local grid fitted
    // onto the grid afterwards is surveyed in its own system, unreduced:
    // with --fit-to, --crs names the fitted system, not the coordinates
    // given.
    bool ReducesToGrid() const
    {
        return GivesCoordinates() &&
               (scaleFactorGiven ? scaleFactor != 1.0 : !crs.empty() && fitToPath.empty());
    }
    // The output is a list of points, one row or feature per point name
    // (the GIS formats: beside the stations, and the records in GeoPackage).
    bool WritesPointList() const
    {
        return format == OutputFormat::Pnezd || format == OutputFormat::Points ||
               format == OutputFormat::Landxml ||
               format == OutputFormat::Gis;
    }
    // A plan is drawn: without given coordinates, on a local grid.
    bool DrawsPlan() const { return !plotPath.empty() || !reportPath.empty(); }
    bool WritesToFile() const { return !outputPath.empty() && outputPath != "-"; }
    // Download `download`'s name in the findings: its path, or "<stdin>".
    std::string DownloadLabel(std::size_t download = 0) const
    {
        if (download >= files.size()) return std::string();
        return files[download] == "-" ? kStandardInputName : files[download];
    }
    // Every download's name, in order.
    std::vector<std::string> DownloadLabels() const
    {
        std::vector<std::string> labels;
        for (std::size_t i = 0; i < files.size(); ++i) labels.push_back(DownloadLabel(i));
        return labels;
    }
};

}  // namespace r326
