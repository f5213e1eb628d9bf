#include "writers/gis/gis_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "text/error_kind.h"
#include "text/text_encoding.h"
#include "writers/gis/dxf_writer.h"

namespace r326 {
namespace {

// The layers (GeoPackage) or folders (KML) of the points and the stations.
constexpr const char* kPointsLayer = "points";
constexpr const char* kStationsLayer = "stations";
// Decimals of the GeoJSON coordinates: 1e-10 degree is about 0.01 mm.
constexpr const char* kGeoJsonDecimals = "COORDINATE_PRECISION=10";

// The attributes of a point feature: its texts, then its numbers.
constexpr const char* kTextFields[] = {"StaName", "PtName", "Code"};
constexpr const char* kRealFields[] = {"InstHeight", "TargetHeight", "SlopeDist",  "ZenithAngle",
                                       "HorizDist",  "HorizAngle",   "VertDist"};
// The attributes of a station feature.
constexpr const char* kStationFields[] = {"StaName", "Code"};
// KML shows a placemark's "Name" field as its label.
constexpr const char* kKmlNameField = "Name";
// Local coordinates without a coordinate system. GDAL gives a GeoPackage
// layer without one the undefined geographic system (srs_id 0); this one
// is its undefined Cartesian system (srs_id -1).
constexpr const char* kUndefinedCartesianWkt =
    "LOCAL_CS[\"Undefined cartesian SRS\",UNIT[\"metre\",1],"
    "AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]";

// GDAL's GeoJSON and KML writers pass over a failed write without a word.
// They write to GDAL's standard output stream instead, redirected into a
// file of our own, whose error flag tells.
constexpr const char* kGdalStdout = "/vsistdout/";

bool WritesThroughStream(GisFormat format)
{
    return format == GisFormat::GeoJson || format == GisFormat::Kml;
}

// The reason of the first failed write to that file (errno), 0 for none.
// GDAL's stream is one for the process, and so is this.
int streamError = 0;

size_t WriteToStream(const void* data, size_t size, size_t count, FILE* stream)
{
    const size_t written = std::fwrite(data, size, count, stream);
    if (written != count && streamError == 0) streamError = errno;
    return written;
}

size_t WriteToStandardOutput(const void* data, size_t size, size_t count, FILE* /*stream*/)
{
    return std::fwrite(data, size, count, stdout);
}

// The file GDAL's standard output stream goes to while it is open.
class StreamFile {
public:
    StreamFile() = default;
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;
    ~StreamFile() { Close(); }

    // Creates `path` (replacing it) and turns the stream into it; false
    // with errno when the file cannot be created.
    bool Open(const std::string& path)
    {
        file_ = std::fopen(path.c_str(), "wb");
        if (file_ == nullptr) return false;
        streamError = 0;
        VSIStdoutSetRedirection(WriteToStream, file_);
        return true;
    }
    // Turns the stream back to standard output and closes the file; false
    // when any write to it failed (the reason in streamError).
    bool Close()
    {
        if (file_ == nullptr) return true;
        VSIStdoutSetRedirection(WriteToStandardOutput, stdout);
        const bool written = std::ferror(file_) == 0;
        const bool closed = std::fclose(file_) == 0;
        if (!closed && streamError == 0) streamError = errno;
        file_ = nullptr;
        return written && closed;
    }

private:
    std::FILE* file_ = nullptr;
};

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

void RegisterDrivers()
{
    static const bool registered = [] {
        GDALAllRegister();
        return true;
    }();
    (void)registered;
}

// GDAL's own report of its last failure, or a stand-in when it gave none.
std::string GdalReason()
{
    const char* message = CPLGetLastErrorMsg();
    if (message == nullptr || *message == '\0') return "GDAL reports no reason";
    return message;
}

// GDAL reports through the host's message, not on stderr: every GDAL call
// of this writer runs under one of these.
struct QuietGdal {
    QuietGdal() { CPLErrorReset(); }
    CPLErrorHandlerPusher quiet{CPLQuietErrorHandler};
};

// Reads `crs` as GDAL's SetFromUserInput does, axes in easting, northing
// order (or longitude, latitude). Returns false with GDAL's reason.
bool ReadCrs(const std::string& crs, OGRSpatialReference& srs, std::string& reason)
{
    QuietGdal quiet;
    if (srs.SetFromUserInput(crs.c_str()) != OGRERR_NONE) {
        reason = GdalReason();
        return false;
    }
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return true;
}

OGRSpatialReference LonLatCrs()
{
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return wgs84;
}

// The transformation from `srs` to WGS 84 longitude and latitude; nullptr
// with GDAL's reason when PROJ has none.
std::unique_ptr<OGRCoordinateTransformation> ToLonLat(const OGRSpatialReference& srs,
                                                      std::string& reason)
{
    QuietGdal quiet;
    const OGRSpatialReference wgs84 = LonLatCrs();
    std::unique_ptr<OGRCoordinateTransformation> transform(
        OGRCreateCoordinateTransformation(&srs, &wgs84));
    if (!transform) reason = GdalReason();
    return transform;
}

bool Finite(const PointCoordinates& point)
{
    return std::isfinite(point.easting) && std::isfinite(point.northing) &&
           std::isfinite(point.height);
}

void SetReal(OGRFeature& feature, const char* field, double value)
{
    if (std::isfinite(value))
        feature.SetField(field, value);
    else
        feature.SetFieldNull(feature.GetFieldIndex(field));
}

using FieldList = std::vector<std::pair<const char*, OGRFieldType>>;

// The attributes of a layer of points or stations; a KML placemark also
// has its label.
FieldList Fields(GisFormat format, bool stations)
{
    FieldList fields;
    if (format == GisFormat::Kml) fields.emplace_back(kKmlNameField, OFTString);
    if (stations) {
        for (const char* name : kStationFields) fields.emplace_back(name, OFTString);
        return fields;
    }
    for (const char* name : kTextFields) fields.emplace_back(name, OFTString);
    for (const char* name : kRealFields) fields.emplace_back(name, OFTReal);
    return fields;
}

// A station kept for the end of a KML file.
struct KeptStation {
    std::string name;  // UTF-8
    std::string code;  // UTF-8
    PointCoordinates mark;
};

class GdalGisWriter final : public GisWriter {
public:
    GdalGisWriter(GisFormat format, std::string path, const std::string& crs);
    ~GdalGisWriter() override;
    GdalGisWriter(const GdalGisWriter&) = delete;
    GdalGisWriter& operator=(const GdalGisWriter&) = delete;

    void Write(const OutputRecord& record) override;
    void Station(const OutputStation& station) override;
    void Finish() override;
    std::size_t SkippedRecords() const override { return skipped_; }

private:
    [[noreturn]] void Fail(ErrorKind kind, const std::string& what) const;
    OGRLayer* CreateLayer(const char* name, const FieldList& fields);
    // The point in the file's coordinates (WGS 84 for GeoJSON and KML).
    OGRPoint Geometry(const PointCoordinates& point, const std::string& name);
    void Add(OGRLayer& layer, OGRFeature& feature);
    void WriteStation(const KeptStation& station);

    GisFormat format_;
    std::string path_;
    OGRSpatialReference srs_;
    OGRSpatialReference* layerSrs_ = nullptr;  // &srs_
    std::unique_ptr<OGRCoordinateTransformation> toLonLat_;
    StreamFile stream_;  // GeoJSON and KML; closes after the dataset
    GDALDatasetUniquePtr dataset_;
    OGRLayer* points_ = nullptr;
    OGRLayer* stations_ = nullptr;  // GeoPackage, and KML once written
    bool inTransaction_ = false;
    std::vector<KeptStation> keptStations_;  // KML
    std::size_t skipped_ = 0;
};

GdalGisWriter::GdalGisWriter(GisFormat format, std::string path, const std::string& crs)
    : format_(format), path_(std::move(path))
{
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

    CPLStringList options;
    // Survey heights are heights, not heights above the ground.
    if (format == GisFormat::Kml) options.SetNameValue("AltitudeMode", "absolute");
    const char* target = WritesThroughStream(format) ? kGdalStdout : path_.c_str();
    dataset_.reset(driver->Create(target, 0, 0, 0, GDT_Unknown, options.List()));
    if (dataset_ == nullptr)
        throw Failure{ErrorKind::CannotCreate, "cannot create '" + path_ + "': " + GdalReason()};

    points_ = CreateLayer(kPointsLayer, Fields(format, false));
    if (format == GisFormat::Gpkg) {
        stations_ = CreateLayer(kStationsLayer, Fields(format, true));
        inTransaction_ = dataset_->StartTransaction() == OGRERR_NONE;
    }
}

// Without Finish (a failure elsewhere) the file closes as far as it got.
GdalGisWriter::~GdalGisWriter()
{
    if (dataset_ == nullptr) return;
    QuietGdal quiet;
    if (inTransaction_) dataset_->RollbackTransaction();
    dataset_.reset();
}

void GdalGisWriter::Fail(ErrorKind kind, const std::string& what) const
{
    throw Failure{kind, what + " '" + path_ + "': " + GdalReason()};
}

OGRLayer* GdalGisWriter::CreateLayer(const char* name, const FieldList& fields)
{
    CPLStringList options;
    if (format_ == GisFormat::GeoJson) {
        options.SetNameValue("RFC7946", "YES");
        options.AddString(kGeoJsonDecimals);
    }
    OGRLayer* layer = dataset_->CreateLayer(name, layerSrs_, wkbPoint25D,
                                            options.List());
    if (layer == nullptr) Fail(ErrorKind::CannotCreate, std::string("cannot create layer ") + name + " in");
    for (const auto& [fieldName, type] : fields) {
        OGRFieldDefn field(fieldName, type);
        if (layer->CreateField(&field) != OGRERR_NONE)
            Fail(ErrorKind::CannotCreate, std::string("cannot create field ") + fieldName + " in");
    }
    return layer;
}

OGRPoint GdalGisWriter::Geometry(const PointCoordinates& point, const std::string& name)
{
    double x = point.easting;
    double y = point.northing;
    double z = point.height;
    if (toLonLat_ && !toLonLat_->Transform(1, &x, &y, &z))
        throw Failure{ErrorKind::Data, "cannot transform point '" + name + "' to WGS 84 for '" +
                                          path_ + "': " + GdalReason()};
    return OGRPoint(x, y, z);
}

void GdalGisWriter::Add(OGRLayer& layer, OGRFeature& feature)
{
    if (layer.CreateFeature(&feature) != OGRERR_NONE) Fail(ErrorKind::Io, "cannot write");
}

void GdalGisWriter::Write(const OutputRecord& output)
{
    if (!output.point.known || !Finite(output.point)) {
        ++skipped_;
        return;
    }
    const ImpPolData& record = output.record;
    const std::string ptName = Latin1AsUtf8(FieldBytes(record.PtName));
    const std::string code = Latin1AsUtf8(output.code);
    QuietGdal quiet;
    OGRFeature feature(points_->GetLayerDefn());
    if (format_ == GisFormat::Kml) feature.SetField(kKmlNameField, ptName.c_str());
    feature.SetField("StaName", Latin1AsUtf8(FieldBytes(record.StaName)).c_str());
    feature.SetField("PtName", ptName.c_str());
    feature.SetField("Code", code.c_str());
    const double reals[] = {record.InstHeight, record.TargetHeight,
                                           record.SlopeDist,  record.ZenithAngle,
                                           record.HorizDist,  record.HorizAngle,
                                           record.VertDist};
    static_assert(std::size(reals) == std::size(kRealFields));
    for (std::size_t i = 0; i < std::size(reals); ++i) SetReal(feature, kRealFields[i], reals[i]);
    const OGRPoint place = Geometry(output.point, ptName);
    feature.SetGeometry(&place);
    Add(*points_, feature);
}

void GdalGisWriter::Station(const OutputStation& station)
{
    if (!station.mark.known || !Finite(station.mark) || format_ == GisFormat::GeoJson) return;
    KeptStation kept{Latin1AsUtf8(station.name), Latin1AsUtf8(station.code), station.mark};
    if (format_ == GisFormat::Kml) {
        keptStations_.push_back(std::move(kept));
        return;
    }
    QuietGdal quiet;
    WriteStation(kept);
}

void GdalGisWriter::WriteStation(const KeptStation& station)
{
    OGRFeature feature(stations_->GetLayerDefn());
    if (format_ == GisFormat::Kml) feature.SetField(kKmlNameField, station.name.c_str());
    feature.SetField("StaName", station.name.c_str());
    feature.SetField("Code", station.code.c_str());
    const OGRPoint place = Geometry(station.mark, station.name);
    feature.SetGeometry(&place);
    Add(*stations_, feature);
}

void GdalGisWriter::Finish()
{
    if (dataset_ == nullptr) return;
    QuietGdal quiet;
    if (format_ == GisFormat::Kml && !keptStations_.empty()) {
        // A KML folder closes when the next one opens.
        stations_ = CreateLayer(kStationsLayer, Fields(format_, true));
        for (const KeptStation& station : keptStations_) WriteStation(station);
    }
    if (inTransaction_) {
        inTransaction_ = false;
        if (dataset_->CommitTransaction() != OGRERR_NONE) Fail(ErrorKind::Io, "cannot write");
    }
    // The GeoJSON driver writes much of the file on closing.
    CPLErrorReset();
    dataset_.reset();
    if (CPLGetLastErrorType() >= CE_Failure) Fail(ErrorKind::Io, "cannot write");
    if (!stream_.Close())
        throw Failure{ErrorKind::Io, "cannot write '" + path_ + "': " +
                                        std::strerror(streamError != 0 ? streamError : EIO)};
}

}  // namespace

bool GisFormatsAvailable() { return true; }

GisOptionCheck CheckGisOptions(GisFormat format, const std::string& path, const std::string& crs)
{
    if (path.empty()) return {GisOptionFault::NoFile, {}};
    if (IsLonLatFormat(format) && crs.empty()) return {GisOptionFault::NeedsCrs, {}};
    if (crs.empty()) return {};
    RegisterDrivers();
    OGRSpatialReference srs;
    std::string reason;
    if (!ReadCrs(crs, srs, reason)) return {GisOptionFault::UnreadableCrs, reason};
    if (IsLonLatFormat(format) && !ToLonLat(srs, reason))
        return {GisOptionFault::NoLonLatTransform, reason};
    return {};
}

std::unique_ptr<GisWriter> CreateGisWriter(GisFormat format, const std::string& path,
                                           const std::string& crs)
{
    if (format == GisFormat::Dxf) return CreateDxfWriter(path);
    return std::make_unique<GdalGisWriter>(format, path, crs);
}

}  // namespace r326
