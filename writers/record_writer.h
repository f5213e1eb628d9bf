#pragma once
// The writers of the reference host take the records one at a time, as the
// plug-in hands them over, and keep none of them unless their format needs
// the whole set (a plan view fits its extent to every point).

#include <string>
#include <string_view>
#include <vector>

#include "host/imp_pol_data.h"
#include "reading/download_header.h"
#include "survey/code_list.h"
#include "survey/job_points.h"
#include "survey/point_coordinates.h"

namespace r326 {

// The precision of a point from the least-squares adjustment (--adjust):
// 1-sigma standard deviations of its coordinates and its standard error
// ellipse, a-priori (multiply by sigma0 for the a-posteriori ones).
struct PointPrecision {
    double sdEasting = 0.0;   // m; 0 for a fixed point
    double sdNorthing = 0.0;  // m
    double sdHeight = 0.0;    // m; not finite when its height is not determined
    double semiMajor = 0.0;   // m, of the 1-sigma ellipse
    double semiMinor = 0.0;   // m
    double bearing = 0.0;     // gon, of the semi-major axis, clockwise from north, 0 to below 200
};

// One record on its way out.
struct OutputRecord {
    const ImpPolData& record;       // as the plug-in handed it to the grid
    std::string_view code;          // the code in effect for the point (record bytes)
    const PointCoordinates& point;  // its coordinates; known false when its station has none
    // Its precision from the adjustment; nullptr without an adjustment or when
    // the adjustment did not determine the point. Writers made with the
    // precision columns leave them empty then; the others ignore it.
    const PointPrecision* precision = nullptr;
    // The download it came from, by its name in messages (a path, or
    // "<stdin>"); written by the formats with room for it when the writer
    // was made with `source` (a job of several downloads).
    std::string_view source = {};
};

// The columns a record writer adds behind the record's fields and its code.
struct RecordColumns {
    bool coordinates = false;  // Easting, Northing, Height: the points are located
    bool precision = false;    // SdEasting, SdNorthing, SdHeight after an adjustment
    // With --codes, the office's code list: the GIS writers add each code's
    // description and the DXF its layers and colours. The writer keeps a
    // copy; the other writers ignore it.
    const CodeList* codes = nullptr;
    // Source, the download of each record, last: a job of several
    // downloads, in the formats with room for it (JSON Lines, the
    // GeoPackage's records); CSV, the table and the point lists keep their
    // columns.
    bool source = false;
    // The GeoPackage's features made and inserted on a thread of the
    // writer's own, behind the caller's; the other writers ignore it.
    bool writeBehind = false;
};

// `columns` as a writer writes them: the precision only with the coordinates.
inline RecordColumns WrittenColumns(RecordColumns columns)
{
    columns.precision = columns.precision && columns.coordinates;
    return columns;
}

// A station as the outputs show it: its name, code and ground-mark
// coordinates (known false when it has none).
struct OutputStation {
    std::string_view name;  // record bytes
    std::string_view code;  // record bytes
    PointCoordinates mark;
};

class RecordWriter {
public:
    virtual ~RecordWriter() = default;
    // The download's header lines, once, before the first record or
    // station (or before Finish when there are none); formats without a
    // place for them ignore it.
    virtual void Header(const DownloadMetadata& /*metadata*/) {}
    // Writes one record. Throws Failure when the output cannot be written.
    virtual void Write(const OutputRecord& record) = 0;
    // A station, once, after the records observed from it; formats without
    // a place for stations ignore it.
    virtual void Station(const OutputStation& /*station*/) {}
    // A fact about the whole job known only once its records are in (the
    // adjustment's datum), before Finish: `key` ASCII, `value` UTF-8.
    // Formats that keep metadata after their first record (the GeoPackage)
    // keep it; the others ignore it.
    virtual void JobMetadata(const std::string& /*key*/, const std::string& /*value*/) {}
    // The points of the job, once, after the last record and station and
    // before Finish: BeginPoints, then AddPoint for every point in order of
    // first appearance (each handed over as it comes, not kept by the
    // caller), then EndPoints. Formats that are no point list ignore them.
    // Each throws Failure when the output cannot be written.
    virtual void BeginPoints() {}
    virtual void AddPoint(const JobPoint& /*point*/) {}
    virtual void EndPoints() {}
    // Completes the output after the last record. Throws Failure when it
    // cannot be written.
    virtual void Finish() = 0;
};

}  // namespace r326
