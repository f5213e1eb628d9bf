#include "writers/gis/gis_writer.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include "survey/point_coordinates.h"
#include "text/error_kind.h"
#include "text/text_encoding.h"
#include "writers/gis/dxf_writer.h"
#include "writers/gis/gdal_errors.h"
#include "writers/gis/gdal_stream.h"
#include "writers/gis/gis_crs.h"
#include "writers/gis/gpkg_rows.h"
#include "writers/gis/gpkg_spatial_index.h"
#include "writers/gis/kept_stations.h"
#include "writers/gis/write_behind.h"

namespace r326 {
namespace {

// The layers (GeoPackage) or folders (KML) of the points and the stations,
// and the GeoPackage's layer of the records.
constexpr const char* kPointsLayer = "points";
constexpr const char* kStationsLayer = "stations";
constexpr const char* kObservationsLayer = "observations";
// The range of WGS 84 longitudes and latitudes, in degrees.
constexpr double kLongitudeMax = 180.0;
constexpr double kLatitudeMax = 90.0;
// Decimals of the GeoJSON coordinates: 1e-10 degree is about 0.01 mm.
constexpr const char* kGeoJsonDecimals = "COORDINATE_PRECISION=10";

// The attributes of a point feature: its texts, then its numbers.
constexpr const char* kTextFields[] = {"StaName", "PtName", "Code"};
constexpr const char* kRealFields[] = {"InstHeight", "TargetHeight", "SlopeDist",  "ZenithAngle",
                                       "HorizDist",  "HorizAngle",   "VertDist"};
// The attributes of a point after an adjustment: its standard deviations
// and its 1-sigma error ellipse (m, m, gon).
constexpr const char* kPrecisionFields[] = {"SdEasting",    "SdNorthing",   "SdHeight",
                                            "EllipseMajor", "EllipseMinor", "EllipseBearing"};
// The attributes of a station feature.
constexpr const char* kStationFields[] = {"StaName", "Code"};
// The attributes of a point of the point list: its name and code, its
// determinations and their spread (mm).
constexpr const char* kPointNameField = "Name";
constexpr const char* kPointCodeField = "Code";
constexpr const char* kDeterminationsField = "Determinations";
constexpr const char* kSpreadField = "SpreadMm";
// With a code list, every layer's last attribute: the description of the
// feature's code (null for a code the list does not have). KML shows a
// placemark's field of this name as its description.
constexpr const char* kDescriptionField = "Description";
// The attribute of a record of a job of several downloads: the download
// it came from.
constexpr const char* kSourceField = "Source";
// KML shows a placemark's "Name" field as its label.
constexpr const char* kKmlNameField = "Name";
// GeoJSON holds points and stations in its one layer: this field tells
// which a feature is.
constexpr const char* kKindField = "Kind";
constexpr const char* kPointKind = "point";
constexpr const char* kStationKind = "station";
// Features written in one transaction of a GeoPackage, as GDAL's own
// translator commits them by default.
constexpr std::size_t kFeaturesPerTransaction = 100000;
// The GeoPackage's metadata item of a header line without a key, with its
// line number behind it, and of the title of them all.
constexpr const char* kFreeTextKey = "HEADER_LINE_";
constexpr const char* kTitleKey = "TITLE";
// Local coordinates without a coordinate system. GDAL gives a GeoPackage
// layer without one the undefined geographic system (srs_id 0); this one
// is its undefined Cartesian system (srs_id -1).
constexpr const char* kUndefinedCartesianWkt =
    "LOCAL_CS[\"Undefined cartesian SRS\",UNIT[\"metre\",1],"
    "AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]";

const char* DriverName(GisFormat format)
{
    switch (format) {
    case GisFormat::Gpkg: return "GPKG";
    case GisFormat::GeoJson: return "GeoJSON";
    case GisFormat::Kml: return "KML";
    case GisFormat::Dxf: break;
    }
    return "";
}

// An attribute without a value: written as null.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// A point's precision in the order of kPrecisionFields; kNoValue each
// for a point without one.
std::array<double, std::size(kPrecisionFields)> PrecisionValues(const JobPoint& point)
{
    const JobPointPrecision& sd = point.precision;
    if (!point.precise) return {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
    return {sd.sdEasting, sd.sdNorthing, sd.sdHeight, sd.semiMajor, sd.semiMinor, sd.bearing};
}

void SetReal(OGRFeature& feature, int field, double value)
{
    if (std::isfinite(value))
        feature.SetField(field, value);
    else
        feature.SetFieldNull(field);
}

using FieldList = std::vector<std::pair<const char*, OGRFieldType>>;

// What a layer holds: the records, the points of the point list (and in
// GeoJSON's one layer the stations too), or the stations.
enum class LayerKind { Records, Points, Stations };

// The attributes of a layer; a KML placemark also has its label (Name,
// which is the point's name in the point list), and the records of a job of
// several downloads their Source; with a code list, the codes' Description
// last (Fields).
FieldList KindFields(GisFormat format, LayerKind kind, bool precision, bool source)
{
    FieldList fields;
    if (format == GisFormat::Kml) fields.emplace_back(kKmlNameField, OFTString);
    if (format == GisFormat::GeoJson) fields.emplace_back(kKindField, OFTString);
    if (kind == LayerKind::Stations) {
        for (const char* name : kStationFields) fields.emplace_back(name, OFTString);
        return fields;
    }
    if (kind == LayerKind::Points) {
        if (format != GisFormat::Kml) fields.emplace_back(kPointNameField, OFTString);
        fields.emplace_back(kPointCodeField, OFTString);
        fields.emplace_back(kDeterminationsField, OFTInteger);
        fields.emplace_back(kSpreadField, OFTReal);
        if (precision)
            for (const char* name : kPrecisionFields) fields.emplace_back(name, OFTReal);
        if (format == GisFormat::GeoJson) fields.emplace_back(kStationFields[0], OFTString);
        return fields;
    }
    for (const char* name : kTextFields) fields.emplace_back(name, OFTString);
    for (const char* name : kRealFields) fields.emplace_back(name, OFTReal);
    if (precision)
        for (const char* name : kPrecisionFields) fields.emplace_back(name, OFTReal);
    if (source) fields.emplace_back(kSourceField, OFTString);
    return fields;
}

FieldList Fields(GisFormat format, LayerKind kind, RecordColumns columns)
{
    FieldList fields =
        KindFields(format, kind, columns.precision, kind == LayerKind::Records && columns.source);
    if (columns.codes != nullptr) fields.emplace_back(kDescriptionField, OFTString);
    return fields;
}

// The indices of a layer's attributes, looked up once when the layer is
// created (GDAL looks a name up by comparing it with every field's name):
// -1 for one the layer does not have.
struct FieldIndices {
    int kind = -1;
    int name = -1;  // the point list's Name, which is KML's label too
    int staName = -1;
    int ptName = -1;
    int code = -1;
    int determinations = -1;
    int spread = -1;
    int reals[std::size(kRealFields)] = {};
    int precision[std::size(kPrecisionFields)] = {};
    int source = -1;
    int description = -1;
};

FieldIndices LookUpFields(OGRFeatureDefn& defn)
{
    FieldIndices fields;
    fields.kind = defn.GetFieldIndex(kKindField);
    fields.name = defn.GetFieldIndex(kPointNameField);
    fields.staName = defn.GetFieldIndex(kTextFields[0]);
    fields.ptName = defn.GetFieldIndex(kTextFields[1]);
    fields.code = defn.GetFieldIndex(kPointCodeField);
    fields.determinations = defn.GetFieldIndex(kDeterminationsField);
    fields.spread = defn.GetFieldIndex(kSpreadField);
    for (std::size_t i = 0; i < std::size(kRealFields); ++i)
        fields.reals[i] = defn.GetFieldIndex(kRealFields[i]);
    for (std::size_t i = 0; i < std::size(kPrecisionFields); ++i)
        fields.precision[i] = defn.GetFieldIndex(kPrecisionFields[i]);
    fields.source = defn.GetFieldIndex(kSourceField);
    fields.description = defn.GetFieldIndex(kDescriptionField);
    return fields;
}

// A layer written to, with its attributes' indices.
struct Layer {
    OGRLayer* layer = nullptr;
    FieldIndices fields;
    // A GeoPackage's: its attributes' names in their order, and from its
    // first row on the insert its rows go in through (gpkg_rows.h).
    std::vector<std::string> fieldNames;
    std::unique_ptr<GpkgRows> rows;
};

// A record of the GeoPackage on its way to its row: a copy of what the
// row is made of, written behind the caller (write_behind.h).
struct PendingRecord {
    ImpPolData record;
    std::string code;  // record bytes
    PointCoordinates point;
    bool precise = false;  // `precision` holds the adjustment's figures
    PointPrecision precision;
    std::string source;
};

// GDAL's OGRLayer::CreateFeature asks the layer by name, for every
// feature, whether it takes curves and measures (to convert a geometry that
// has them) before it calls the layer's ICreateFeature. The writers'
// features are points without measures: they go to ICreateFeature at once,
// which GDAL keeps protected.
struct DirectInsert : OGRLayer {
    static OGRErr Create(OGRLayer& layer, OGRFeature& feature)
    {
        return (layer.*&DirectInsert::ICreateFeature)(&feature);
    }
};

class GdalGisWriter final : public GisWriter {
public:
    GdalGisWriter(GisFormat format, std::string path, const std::string& crs, RecordColumns columns);
    ~GdalGisWriter() override;
    GdalGisWriter(const GdalGisWriter&) = delete;
    GdalGisWriter& operator=(const GdalGisWriter&) = delete;

    void Header(const DownloadMetadata& metadata) override;
    void Write(const OutputRecord& record) override;
    // The feature of a record, on the thread of records_.
    void WriteRecord(const PendingRecord& pending);
    void BeginPoints() override;
    void AddPoint(const JobPoint& point) override;
    void Station(const OutputStation& station) override;
    void JobMetadata(const std::string& key, const std::string& value) override;
    void Finish() override;
    std::size_t SkippedRecords() const override { return skipped_; }
    std::size_t SkippedPoints() const override { return skippedPoints_; }

private:
    // Creates the first layer once: the GeoPackage's observations, the
    // GeoJSON's one layer, KML's points folder; named after the header
    // where the format shows a name (GeoJSON, KML).
    void CreatePointsLayer();
    // The GeoPackage's layer of points, once, after the observations.
    void CreatePointList();
    void WritePoint(const Layer& layer, const JobPoint& point);
    void OpenDataset();
    [[noreturn]] void Fail(ErrorKind kind, const std::string& what) const;
    Layer CreateLayer(const char* name, const FieldList& fields);
    // The point in the file's coordinates (WGS 84 for GeoJSON and KML).
    OGRPoint Geometry(const PointCoordinates& point, const std::string& name);
    void Add(OGRLayer& layer, OGRFeature& feature);
    // A GeoPackage's rows: `layer`'s insert, made with its first row (GDAL
    // then creates the table, as with its first feature), and a row's
    // insert at `point`, counted into the transaction.
    GpkgRows& Rows(Layer& layer);
    void Insert(Layer& layer, const PointCoordinates& point, const std::string& name);
    [[noreturn]] void FailRow() const;
    [[noreturn]] void FailRowOf(sqlite3* db) const;
    // Commits the transaction at every kFeaturesPerTransaction features.
    void CountIntoTransaction();
    // Inserts the rows the GeoPackage's layers hold.
    void FlushRows();
    // The rows held and GDAL's commit and closing writes, then in a
    // transaction of their own the tallies and the spatial indexes
    // (gpkg_spatial_index.h), committed by Finish.
    void IndexGpkg();
    // The tallies of the GeoPackage's layers written to, in the order of
    // indexedTables_; the inserts are given up (before GDAL closes).
    std::vector<GpkgTally> TakeTallies();
    void WriteGpkgPoint(const JobPoint& point);
    void WriteStation(const KeptStation& station);
    // The columns of the stations' layer: no precision.
    RecordColumns StationColumns() const
    {
        RecordColumns columns;
        columns.codes = columns_.codes;
        return columns;
    }
    // With a code list, `feature`'s Description: that of `code` (record
    // bytes), null for a code the list does not have.
    void SetDescription(OGRFeature& feature, const FieldIndices& fields, std::string_view code) const;
    void SetDescription(GpkgRows& rows, const FieldIndices& fields, std::string_view code) const;

    GisFormat format_;
    std::string path_;
    RecordColumns columns_;  // codes points to codes_
    CodeList codes_;
    OGRSpatialReference srs_;
    OGRSpatialReference* layerSrs_ = nullptr;  // &srs_
    std::unique_ptr<OGRCoordinateTransformation> toLonLat_;
    StreamFile stream_;  // GeoJSON and KML; closes after the dataset
    GDALDriver* driver_ = nullptr;
    GDALDatasetUniquePtr dataset_;
    bool finished_ = false;
    Layer points_;  // the GeoPackage's observations
    Layer stations_;  // GeoPackage, and KML once written
    Layer pointList_;  // GeoPackage: the points
    bool inTransaction_ = false;
    std::size_t inThisTransaction_ = 0;  // features
    // GeoPackage and KML: the stations, written after the points (a handful
    // beside them); a GeoPackage builds its spatial index at the end only
    // while one layer is written at a time.
    KeptStations keptStations_{path_};
    std::vector<std::string> indexedTables_;  // the GeoPackage's layers, indexed at the end
    DownloadMetadata metadata_;
    std::size_t skipped_ = 0;
    std::size_t skippedPoints_ = 0;
    // The GeoPackage's records, inserted as rows behind Write on a thread
    // of their own; drained before anything else touches the dataset.
    WriteBehind<PendingRecord> records_{[this](const PendingRecord& pending) { WriteRecord(pending); },
                                        columns_.writeBehind};
};

GdalGisWriter::GdalGisWriter(GisFormat format, std::string path, const std::string& crs,
                             RecordColumns columns)
    : format_(format), path_(std::move(path)), columns_(columns)
{
    if (columns.codes != nullptr) {
        codes_ = *columns.codes;
        columns_.codes = &codes_;
    }
    RegisterDrivers();
    // The host checks first; a caller that did not is refused here.
    if (const GisOptionCheck check = CheckGisOptions(format, path_, crs);
        check.fault != GisOptionFault::None)
        throw Failure{ErrorKind::Usage, std::string(GisFormatName(format)) +
                                            ": the file and coordinate system do not fit the format" +
                                            (check.reason.empty() ? "" : ": " + check.reason)};
    if (!crs.empty()) {
        std::string reason;
        ReadCrs(crs, srs_, reason);
        if (IsLonLatFormat(format)) {
            toLonLat_ = ToLonLat(srs_, reason);
            srs_ = LonLatCrs();
        }
        layerSrs_ = &srs_;
    } else if (format == GisFormat::Gpkg) {
        srs_.importFromWkt(kUndefinedCartesianWkt);
        layerSrs_ = &srs_;
    }

    QuietGdal quiet;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(DriverName(format));
    if (driver == nullptr)
        throw Failure{ErrorKind::Usage, std::string(GisFormatName(format)) + ": this GDAL has no " +
                                            DriverName(format) + " driver"};
    // The drivers refuse to write over a file, or would add to it.
    VSIStatBufL stat{};
    if (!WritesThroughStream(format) && VSIStatL(path_.c_str(), &stat) == 0 &&
        VSI_ISREG(stat.st_mode) && VSIUnlink(path_.c_str()) != 0)
        throw Failure{ErrorKind::CannotCreate,
                      "cannot replace '" + path_ + "': " + std::strerror(errno)};
    if (WritesThroughStream(format) && !stream_.Open(path_))
        throw Failure{ErrorKind::CannotCreate, "cannot create '" + path_ + "': " + std::strerror(errno)};

    driver_ = driver;
    // GeoJSON and KML write their start at once: they wait for the header.
    if (!WritesThroughStream(format)) OpenDataset();
    if (format == GisFormat::Gpkg) {
        inTransaction_ = dataset_->StartTransaction() == OGRERR_NONE;
        CreatePointsLayer();
    }
}

void GdalGisWriter::OpenDataset()
{
    CPLStringList options;
    // Survey heights are heights, not heights above the ground.
    if (format_ == GisFormat::Kml) options.SetNameValue("AltitudeMode", "absolute");
    const char* target = WritesThroughStream(format_) ? kGdalStdout : path_.c_str();
    dataset_.reset(driver_->Create(target, 0, 0, 0, GDT_Unknown, options.List()));
    if (dataset_ == nullptr) Fail(ErrorKind::CannotCreate, "cannot create");
}

void GdalGisWriter::CreatePointsLayer()
{
    if (points_.layer != nullptr) return;
    const std::string title = Latin1AsUtf8(MetadataTitle(metadata_));
    // KML: the document is named, the folder keeps its name.
    if (format_ == GisFormat::Kml && !title.empty())
        StreamFile::NameKmlDocument(title);
    if (dataset_ == nullptr) OpenDataset();
    const bool named = format_ == GisFormat::GeoJson && !title.empty();
    if (format_ == GisFormat::Gpkg)
        points_ = CreateLayer(kObservationsLayer, Fields(format_, LayerKind::Records, columns_));
    else
        points_ = CreateLayer(named ? title.c_str() : kPointsLayer,
                              Fields(format_, LayerKind::Points, columns_));
}

void GdalGisWriter::Header(const DownloadMetadata& metadata)
{
    records_.Drain();
    metadata_ = metadata;
    QuietGdal quiet;
    CreatePointsLayer();
    if (format_ != GisFormat::Gpkg || metadata.empty()) return;
    // The GeoPackage keeps them as the dataset's metadata (gpkg_metadata),
    // and their title as the points layer's description.
    for (std::size_t i = 0; i < metadata.size(); ++i) {
        const auto& [key, value] = metadata[i];
        const std::string item = key.empty() ? kFreeTextKey + std::to_string(i + 1) : Latin1AsUtf8(key);
        dataset_->SetMetadataItem(item.c_str(), Latin1AsUtf8(value).c_str());
    }
    const std::string title = Latin1AsUtf8(MetadataTitle(metadata));
    dataset_->SetMetadataItem(kTitleKey, title.c_str());
    points_.layer->SetMetadataItem("DESCRIPTION", title.c_str());
}

void GdalGisWriter::JobMetadata(const std::string& key, const std::string& value)
{
    // GeoJSON and KML carry their description from the first record on.
    if (format_ != GisFormat::Gpkg) return;
    records_.Drain();
    QuietGdal quiet;
    CreatePointsLayer();
    dataset_->SetMetadataItem(key.c_str(), value.c_str());
}

// Without Finish (a failure elsewhere) the file closes as far as it got.
GdalGisWriter::~GdalGisWriter()
{
    records_.Stop();
    // The rows held go in as far as they can.
    for (Layer* layer : {&points_, &pointList_, &stations_})
        if (layer->rows != nullptr) (void)layer->rows->Flush();
    (void)TakeTallies();
    if (dataset_ == nullptr) return;
    QuietGdal quiet;
    if (inTransaction_) dataset_->RollbackTransaction();
    dataset_.reset();
}

void GdalGisWriter::Fail(ErrorKind kind, const std::string& what) const
{
    // GDAL and SQLite turn an exhausted memory into an error of their own:
    // it is one, wherever it happens.
    const int error = IsWriteError(errno) ? errno : NoRoomFor(path_);
    ThrowIfMemoryRanOut(errno);
    // A full disk or a file size limit reaches GDAL as whatever SQLite
    // made of it ("disk I/O error", "no such table"): the system's reason
    // says what it is, and it is a failed write.
    if (IsWriteError(error))
        throw Failure{ErrorKind::Io, "cannot write '" + path_ + "': " + std::strerror(error)};
    throw Failure{kind, what + " '" + path_ + "': " + GdalReason()};
}

Layer GdalGisWriter::CreateLayer(const char* name, const FieldList& fields)
{
    CPLStringList options;
    if (format_ == GisFormat::GeoJson) {
        options.SetNameValue("RFC7946", "YES");
        options.AddString(kGeoJsonDecimals);
    }
    if (format_ == GisFormat::GeoJson && !metadata_.empty()) {
        std::string description;
        for (const auto& [key, value] : metadata_)
            description += (description.empty() ? "" : "\n") + (key.empty() ? value : key + ": " + value);
        options.SetNameValue("DESCRIPTION", Latin1AsUtf8(description).c_str());
    }
    // The GeoPackage's spatial indexes are built in bulk once the file is
    // complete (gpkg_spatial_index.h), not by GDAL feature by feature.
    if (format_ == GisFormat::Gpkg) {
        options.SetNameValue("SPATIAL_INDEX", "NO");
        indexedTables_.emplace_back(name);
    }
    OGRLayer* layer = dataset_->CreateLayer(name, layerSrs_, wkbPoint25D, options.List());
    if (layer == nullptr) Fail(ErrorKind::CannotCreate, std::string("cannot create layer ") + name + " in");
    for (const auto& [fieldName, type] : fields) {
        OGRFieldDefn field(fieldName, type);
        if (layer->CreateField(&field) != OGRERR_NONE)
            Fail(ErrorKind::CannotCreate, std::string("cannot create field ") + fieldName + " in");
    }
    Layer made{layer, LookUpFields(*layer->GetLayerDefn()), {}, nullptr};
    if (format_ == GisFormat::Gpkg)
        for (const auto& [fieldName, type] : fields) made.fieldNames.emplace_back(fieldName);
    return made;
}

OGRPoint GdalGisWriter::Geometry(const PointCoordinates& point, const std::string& name)
{
    double x = point.easting;
    double y = point.northing;
    double z = point.height;
    if (toLonLat_ && !toLonLat_->Transform(1, &x, &y, &z)) {
        ThrowIfMemoryRanOut(errno);
        throw Failure{ErrorKind::Data, "cannot transform point '" + name + "' to WGS 84 for '" +
                                          path_ + "': " + GdalReason()};
    }
    // A transformation between geographic systems passes any number
    // through: coordinates that are no longitude and latitude are refused
    // here, for KML as for GeoJSON.
    if (toLonLat_ && !(std::fabs(x) <= kLongitudeMax && std::fabs(y) <= kLatitudeMax))
        throw Failure{ErrorKind::Data, "point '" + name + "' for '" + path_ +
                                          "' lies outside WGS 84 in the coordinate system given:"
                                          " longitude " + std::to_string(x) + ", latitude " +
                                          std::to_string(y)};
    return OGRPoint(x, y, z);
}

void GdalGisWriter::Add(OGRLayer& layer, OGRFeature& feature)
{
    if (DirectInsert::Create(layer, feature) != OGRERR_NONE) Fail(ErrorKind::Io, "cannot write");
    CountIntoTransaction();
}

GpkgRows& GdalGisWriter::Rows(Layer& layer)
{
    if (layer.rows != nullptr) return *layer.rows;
    auto* db = static_cast<sqlite3*>(dataset_->GetInternalHandle("SQLITE_HANDLE"));
    if (db == nullptr) Fail(ErrorKind::Io, "cannot write");
    // The table, which GDAL creates with the layer's first feature.
    if (layer.layer->SyncToDisk() != OGRERR_NONE) Fail(ErrorKind::Io, "cannot write");
    layer.rows = std::make_unique<GpkgRows>(db, layer.layer->GetName(), layer.fieldNames);
    if (layer.rows->Failed()) {
        layer.rows.reset();
        FailRowOf(db);
    }
    return *layer.rows;
}

void GdalGisWriter::Insert(Layer& layer, const PointCoordinates& point, const std::string& name)
{
    const OGRPoint place = Geometry(point, name);
    if (!layer.rows->Insert(place.getX(), place.getY(), place.getZ())) FailRow();
    CountIntoTransaction();
}

void GdalGisWriter::FailRow() const
{
    FailRowOf(static_cast<sqlite3*>(dataset_->GetInternalHandle("SQLITE_HANDLE")));
}

void GdalGisWriter::FailRowOf(sqlite3* db) const
{
    const int error = IsWriteError(errno) ? errno : NoRoomFor(path_);
    const int code = db != nullptr ? sqlite3_extended_errcode(db) & 0xff : SQLITE_NOMEM;
    if (code == SQLITE_NOMEM || errno == ENOMEM) throw std::bad_alloc();
    if (IsWriteError(error))
        throw Failure{ErrorKind::Io, "cannot write '" + path_ + "': " + std::strerror(error)};
    // In the words GDAL reports a failed insert in.
    throw Failure{ErrorKind::Io, "cannot write '" + path_ + "': failed to execute insert : " +
                                     (db != nullptr ? sqlite3_errmsg(db) : "")};
}

void GdalGisWriter::IndexGpkg()
{
    FlushRows();
    // What GDAL writes when it commits (the metadata) and on closing (the
    // tables it creates with their first feature or on closing) goes
    // before the index, as when the index followed the closed file.
    if (inTransaction_) {
        inTransaction_ = false;
        if (dataset_->CommitTransaction() != OGRERR_NONE) Fail(ErrorKind::Io, "cannot write");
    }
    CPLErrorReset();
    dataset_->FlushCache(true);
    if (CPLGetLastErrorType() >= CE_Failure) Fail(ErrorKind::Io, "cannot write");
    inTransaction_ = dataset_->StartTransaction() == OGRERR_NONE;
    // GDAL commits and closes with no statement of the rows' left.
    const std::vector<GpkgTally> tallies = TakeTallies();
    BuildPointIndexes(static_cast<sqlite3*>(dataset_->GetInternalHandle("SQLITE_HANDLE")), path_,
                      indexedTables_, tallies);
}

void GdalGisWriter::FlushRows()
{
    for (Layer* layer : {&points_, &pointList_, &stations_})
        if (layer->rows != nullptr && !layer->rows->Flush()) FailRow();
}

std::vector<GpkgTally> GdalGisWriter::TakeTallies()
{
    std::vector<GpkgTally> tallies;
    for (Layer* layer : {&points_, &pointList_, &stations_}) {
        if (layer->rows == nullptr) continue;
        tallies.push_back(layer->rows->Tally());
        layer->rows.reset();
    }
    return tallies;
}

void GdalGisWriter::CountIntoTransaction()
{
    if (!inTransaction_ || ++inThisTransaction_ < kFeaturesPerTransaction) return;
    inThisTransaction_ = 0;
    FlushRows();
    if (dataset_->CommitTransaction() != OGRERR_NONE) {
        inTransaction_ = false;
        Fail(ErrorKind::Io, "cannot write");
    }
    inTransaction_ = dataset_->StartTransaction() == OGRERR_NONE;
}

void GdalGisWriter::SetDescription(GpkgRows& rows, const FieldIndices& fields, std::string_view code) const
{
    if (columns_.codes == nullptr) return;
    const CodeEntry* listed = FindRecordCode(codes_, code);
    if (listed != nullptr)
        rows.Text(fields.description, listed->description);
    else
        rows.Null(fields.description);
}

void GdalGisWriter::SetDescription(OGRFeature& feature, const FieldIndices& fields,
                                   std::string_view code) const
{
    if (columns_.codes == nullptr) return;
    const CodeEntry* listed = FindRecordCode(codes_, code);
    if (listed != nullptr)
        feature.SetField(fields.description, listed->description.c_str());
    else
        feature.SetFieldNull(fields.description);
}

void GdalGisWriter::Write(const OutputRecord& output)
{
    // GeoJSON and KML list the points, not the records.
    if (format_ != GisFormat::Gpkg) return;
    if (!HasFiniteCoordinates(output.point)) {
        ++skipped_;
        return;
    }
    PendingRecord pending{output.record, std::string(output.code), output.point, output.precision != nullptr,
                          output.precision != nullptr ? *output.precision : PointPrecision{},
                          columns_.source ? std::string(output.source) : std::string()};
    records_.Push(std::move(pending));
}

void GdalGisWriter::WriteRecord(const PendingRecord& pending)
{
    // A failure reads GDAL's error and errno of this record alone, as under
    // a QuietGdal of its own (the thread's keeps GDAL quiet).
    CPLErrorReset();
    errno = 0;
    const ImpPolData& record = pending.record;
    const std::string ptName = Latin1AsUtf8(FieldBytes(record.PtName));
    const std::string code = Latin1AsUtf8(pending.code);
    const FieldIndices& fields = points_.fields;
    GpkgRows& rows = Rows(points_);
    rows.Text(fields.staName, Latin1AsUtf8(FieldBytes(record.StaName)));
    rows.Text(fields.ptName, ptName);
    rows.Text(fields.code, code);
    SetDescription(rows, fields, pending.code);
    const double reals[] = {record.InstHeight, record.TargetHeight,
                                           record.SlopeDist,  record.ZenithAngle,
                                           record.HorizDist,  record.HorizAngle,
                                           record.VertDist};
    static_assert(std::size(reals) == std::size(kRealFields));
    for (std::size_t i = 0; i < std::size(reals); ++i) rows.Real(fields.reals[i], reals[i]);
    if (columns_.precision) {
        const PointPrecision* sd = pending.precise ? &pending.precision : nullptr;
        const double precision[] = {sd ? sd->sdEasting : kNoValue,  sd ? sd->sdNorthing : kNoValue,
                                    sd ? sd->sdHeight : kNoValue,   sd ? sd->semiMajor : kNoValue,
                                    sd ? sd->semiMinor : kNoValue,  sd ? sd->bearing : kNoValue};
        static_assert(std::size(precision) == std::size(kPrecisionFields));
        for (std::size_t i = 0; i < std::size(precision); ++i)
            rows.Real(fields.precision[i], precision[i]);
    }
    if (columns_.source) rows.Text(fields.source, pending.source);
    Insert(points_, pending.point, ptName);
}

void GdalGisWriter::BeginPoints()
{
    records_.Drain();
    QuietGdal quiet;
    CreatePointsLayer();
    CreatePointList();
}

void GdalGisWriter::AddPoint(const JobPoint& point)
{
    if (!HasFiniteCoordinates(point.point)) {
        ++skippedPoints_;
        return;
    }
    QuietGdal quiet;
    if (format_ == GisFormat::Gpkg)
        WriteGpkgPoint(point);
    else
        WritePoint(points_, point);
}

void GdalGisWriter::WriteGpkgPoint(const JobPoint& point)
{
    errno = 0;
    const std::string name = Latin1AsUtf8(point.name);
    const FieldIndices& fields = pointList_.fields;
    GpkgRows& rows = Rows(pointList_);
    rows.Text(fields.name, name);
    rows.Text(fields.code, Latin1AsUtf8(point.code));
    rows.Integer(fields.determinations, point.determinations);
    rows.Real(fields.spread, point.spreadMm);
    SetDescription(rows, fields, point.code);
    if (columns_.precision) {
        const auto precision = PrecisionValues(point);
        for (std::size_t i = 0; i < precision.size(); ++i) rows.Real(fields.precision[i], precision[i]);
    }
    Insert(pointList_, point.point, name);
}

void GdalGisWriter::CreatePointList()
{
    if (format_ != GisFormat::Gpkg || pointList_.layer != nullptr) return;
    pointList_ = CreateLayer(kPointsLayer, Fields(format_, LayerKind::Points, columns_));
    if (!metadata_.empty())
        pointList_.layer->SetMetadataItem("DESCRIPTION", Latin1AsUtf8(MetadataTitle(metadata_)).c_str());
}

void GdalGisWriter::WritePoint(const Layer& layer, const JobPoint& point)
{
    const std::string name = Latin1AsUtf8(point.name);
    const FieldIndices& fields = layer.fields;
    OGRFeature feature(layer.layer->GetLayerDefn());
    if (format_ == GisFormat::GeoJson) feature.SetField(fields.kind, kPointKind);
    feature.SetField(fields.name, name.c_str());
    feature.SetField(fields.code, Latin1AsUtf8(point.code).c_str());
    feature.SetField(fields.determinations, point.determinations);
    SetReal(feature, fields.spread, point.spreadMm);
    SetDescription(feature, fields, point.code);
    if (columns_.precision) {
        const auto precision = PrecisionValues(point);
        for (std::size_t i = 0; i < precision.size(); ++i)
            SetReal(feature, fields.precision[i], precision[i]);
    }
    const OGRPoint place = Geometry(point.point, name);
    feature.SetGeometry(&place);
    Add(*layer.layer, feature);
}

void GdalGisWriter::Station(const OutputStation& station)
{
    if (!HasFiniteCoordinates(station.mark)) return;
    if (format_ != GisFormat::GeoJson) {
        keptStations_.Add(station.name, station.code, station.mark);
        return;
    }
    QuietGdal quiet;
    CreatePointsLayer();
    WriteStation(KeptStation{std::string(station.name), std::string(station.code), station.mark});
}

void GdalGisWriter::WriteStation(const KeptStation& kept)
{
    const std::string name = Latin1AsUtf8(kept.name);
    const std::string code = Latin1AsUtf8(kept.code);
    const std::string_view codeBytes = std::string_view(kept.code).substr(0, kept.code.find('\0'));
    if (format_ == GisFormat::Gpkg) {
        errno = 0;
        GpkgRows& rows = Rows(stations_);
        rows.Text(stations_.fields.staName, name);
        rows.Text(stations_.fields.code, code);
        SetDescription(rows, stations_.fields, codeBytes);
        Insert(stations_, kept.mark, name);
        return;
    }
    // GeoJSON: a feature of the one layer, of kind "station".
    const Layer& layer = format_ == GisFormat::GeoJson ? points_ : stations_;
    const FieldIndices& fields = layer.fields;
    OGRFeature feature(layer.layer->GetLayerDefn());
    if (format_ == GisFormat::Kml) feature.SetField(fields.name, name.c_str());
    if (format_ == GisFormat::GeoJson) feature.SetField(fields.kind, kStationKind);
    feature.SetField(fields.staName, name.c_str());
    feature.SetField(fields.code, code.c_str());
    SetDescription(feature, fields, codeBytes);
    const OGRPoint place = Geometry(kept.mark, name);
    feature.SetGeometry(&place);
    Add(*layer.layer, feature);
}

void GdalGisWriter::Finish()
{
    if (finished_) return;
    finished_ = true;
    records_.Drain();
    records_.Stop();
    QuietGdal quiet;
    CreatePointsLayer();
    CreatePointList();
    // A KML folder closes when the next one opens.
    if (format_ == GisFormat::Gpkg || (format_ == GisFormat::Kml && !keptStations_.Empty()))
        stations_ = CreateLayer(kStationsLayer, Fields(format_, LayerKind::Stations, StationColumns()));
    keptStations_.Visit([this](const KeptStation& station) { WriteStation(station); });
    if (format_ == GisFormat::Gpkg) IndexGpkg();
    if (inTransaction_) {
        inTransaction_ = false;
        if (dataset_->CommitTransaction() != OGRERR_NONE) Fail(ErrorKind::Io, "cannot write");
    }
    // The GeoJSON driver writes much of the file on closing. The flush
    // that closing makes runs in GDAL's destructor, where an exhausted
    // memory would end the process: it runs here first, and a dataset it
    // failed on is given up, not closed (the host removes its file).
    CPLErrorReset();
    try {
        dataset_->FlushCache(true);
    } catch (const std::bad_alloc&) {
        (void)dataset_.release();
        throw;
    }
    dataset_.reset();
    if (CPLGetLastErrorType() >= CE_Failure) Fail(ErrorKind::Io, "cannot write");
    if (!stream_.Close()) {
        const int error = StreamFile::Error();
        throw Failure{ErrorKind::Io, "cannot write '" + path_ + "': " + std::strerror(error != 0 ? error : EIO)};
    }
}

}  // namespace

bool GisFormatsAvailable() { return true; }

std::unique_ptr<GisWriter> CreateGisWriter(GisFormat format, const std::string& path,
                                           const std::string& crs, RecordColumns columns)
{
    if (format == GisFormat::Dxf) return CreateDxfWriter(path, columns.codes);
    return std::make_unique<GdalGisWriter>(format, path, crs, columns);
}

}  // namespace r326
