#include "writers/gis/dxf_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "survey/point_coordinates.h"
#include "text/error_kind.h"
#include "text/output_file.h"
#include "text/shortest_number.h"
#include "text/temporary_file.h"
#include "text/text_encoding.h"

namespace r326 {
namespace {

// The label layers and the station layers, and the layer of an empty code.
constexpr const char* kNameLayer = "PT-NAME";
constexpr const char* kHeightLayer = "PT-HEIGHT";
constexpr const char* kCodeLayer = "PT-CODE";
constexpr const char* kStationLayer = "STATIONS";
constexpr const char* kStationNameLayer = "STA-NAME";
constexpr const char* kNoCodeLayer = "NOCODE";
// Colours (AutoCAD colour index) of the fixed layers: white/black for the
// names, grey for heights and codes, red for the stations.
constexpr int kWhite = 7;
constexpr int kGrey = 8;
constexpr int kRed = 1;
// The code layers' colours, in order of first appearance, then again.
constexpr int kCodeColours[] = {3, 5, 6, 30, 2, 4, 140, 200, 40, 230, 90, 170};
// The name of a spool file beside the drawing: the drawing's and this.
constexpr const char* kSpoolSuffix = ".marks.tmp";
// The same for the points of the stations' names.
constexpr const char* kMoveSpoolSuffix = ".stations.tmp";
// No point of a station's name (yet).
constexpr std::uint64_t kNoMove = UINT64_MAX;
// Longest layer name of an R12 drawing.
constexpr std::size_t kMaxLayerName = 31;

// $INSUNITS 6: metres; $MEASUREMENT 1: metric.
constexpr int kUnitsMetres = 6;
constexpr int kMeasurementMetric = 1;
// $PDMODE 35: a circle (32) with a cross (3).
constexpr int kPointCircleCross = 35;
// The labels' height is a round number near the extent divided by this,
// kept within the bounds below (metres); a drawing of one point uses the
// default.
constexpr double kExtentPerLabelHeight = 120.0;
constexpr double kSmallestLabelHeight = 0.01;
constexpr double kLargestLabelHeight = 10.0;
constexpr double kDefaultLabelHeight = 0.25;
// Label offsets from the point, in label heights: to the right, the name's
// baseline above, the height's and the code's below.
constexpr double kLabelRight = 0.8;
constexpr double kNameUp = 0.4;
constexpr double kHeightDown = 1.4;
constexpr double kCodeDown = 2.8;
// Decimals of the height labels: millimetres.
constexpr int kHeightDecimals = 3;

// Bytes shown as "?" in a text: the C0 controls, DEL, and the C1 range,
// which Windows-1252 uses for other characters than Latin-1.
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;
constexpr unsigned char kFirstAfterC1 = 0xa0;

enum class MarkKind : unsigned char { Point, Station };

// One mark as it waits in the temporary file.
struct Mark {
    MarkKind kind = MarkKind::Point;
    double easting = 0.0;
    double northing = 0.0;
    double height = 0.0;
    std::string name;  // record bytes
    std::string code;  // record bytes
    bool atPoint = false;  // a station at the point of its name (not spooled)
};

// The stations of one name hash: where the last point of that hash is in
// the moves' file (kNoMove: none).
struct StationEntry {
    std::size_t hash;
    std::uint64_t lastMove;
    bool operator<(const StationEntry& other) const { return hash < other.hash; }
};

std::size_t NameHash(std::string_view name)
{
    return std::hash<std::string_view>()(name);
}

// A temporary file in the temporary folder; where none can be made there,
// one at `besidePath` (then kept in `createdPath`, to be removed).
std::FILE* OpenSpoolFile(const std::string& besidePath, std::string& createdPath)
{
    std::FILE* file = OpenUnnamedTemporary();
    if (file != nullptr) return file;
    createdPath = besidePath;
    return std::fopen(createdPath.c_str(), "w+b");
}

std::string DxfText(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\0') break;
        const bool control = byte < kFirstPrintable || (byte >= kDelete && byte < kFirstAfterC1);
        text += control ? '?' : c;
    }
    return text;
}

// The layer name of a code before it is made unique.
std::string LayerNameOf(std::string_view code)
{
    if (code.empty()) return kNoCodeLayer;
    std::string name;
    for (const char c : code.substr(0, kMaxLayerName)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 'a' && byte <= 'z')
            name += static_cast<char>(byte - 'a' + 'A');
        else if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || c == '-' ||
                 c == '_' || c == '$')
            name += c;
        else
            name += '_';
    }
    return name;
}

// The layer name of a code list's layer (UTF-8): as LayerNameOf, one "_"
// for each character beyond ASCII.
std::string ListedLayerName(const std::string& layer)
{
    std::string ascii;
    std::size_t at = 0;
    while (at < layer.size()) {
        std::uint32_t code = 0;
        const std::size_t length = Utf8Sequence(layer, at, code);
        ascii += length == 1 ? layer[at] : '_';
        at += length == 0 ? 1 : length;
    }
    return LayerNameOf(ascii);
}

// A round label height (1, 2, 2.5 or 5 x 10^n) at most `extent` /
// kExtentPerLabelHeight.
double LabelHeightFor(double extent)
{
    if (!(extent > 0.0)) return kDefaultLabelHeight;
    const double wanted = extent / kExtentPerLabelHeight;
    const double decade = std::pow(10.0, std::floor(std::log10(wanted)));
    double height = decade;
    for (const double step : {2.0, 2.5, 5.0, 10.0})
        if (decade * step <= wanted) height = decade * step;
    return std::clamp(height, kSmallestLabelHeight, kLargestLabelHeight);
}

class DxfWriter final : public GisWriter {
public:
    DxfWriter(const std::string& path, const CodeList* codes);
    ~DxfWriter() override;
    DxfWriter(const DxfWriter&) = delete;
    DxfWriter& operator=(const DxfWriter&) = delete;

    // The records make the point list; none is drawn on its own.
    void Write(const OutputRecord& /*record*/) override {}
    void AddPoint(const JobPoint& point) override;
    void Station(const OutputStation& station) override;
    void Finish() override;
    std::size_t SkippedRecords() const override { return 0; }
    std::size_t SkippedPoints() const override { return skipped_; }

private:
    struct Layer {
        std::string name;
        int colour;
    };

    void Spool(const Mark& mark);
    void CloseSpool();
    bool Unspool(Mark& mark);
    // The entry of the stations of `name`'s hash; nullptr for none.
    StationEntry* StationsOf(std::string_view name);
    // Notes a point whose name hashes as a station's: in the moves' file
    // (after the last point of the same hash, its name and place).
    void SpoolMove(const std::string& name, const PointCoordinates& point);
    // A station mark at the last point of its name, when there is one.
    void PlaceAtPoint(Mark& mark);
    void SpoolFailed() const;
    // The layer of `code`, added when it is new.
    const std::string& CodeLayer(const std::string& code);
    // The code list's entry of `code` that names a layer; nullptr for none.
    const CodeEntry* ListedLayer(const std::string& code) const;
    // The next colour of the code layers' palette.
    int NextPaletteColour();

    void Group(int code, std::string_view value);
    void Group(int code, int value);
    void Number(int code, double value);
    void Variable(const char* name, int code, int value);
    void Point3(int first, double x, double y, double z);
    void WriteHeader();
    void WriteTables();
    // `colour` 0: the layer's.
    void WritePoint(const std::string& layer, const Mark& mark, int colour = 0);
    void WriteText(const std::string& layer, double x, double y, double z, const std::string& text);
    void WriteMark(const Mark& mark);

    std::string path_;
    OutputFile out_;
    std::FILE* spool_ = nullptr;
    std::string spoolPath_;  // the spool beside the drawing; empty: the system's
    std::FILE* moveSpool_ = nullptr;
    std::string moveSpoolPath_;  // as spoolPath_
    std::uint64_t moveSpoolBytes_ = 0;
    std::size_t skipped_ = 0;
    // The extent of every mark, once known.
    bool haveExtent_ = false;
    double min_[3] = {};
    double max_[3] = {};
    double labelHeight_ = kDefaultLabelHeight;
    std::vector<Layer> layers_;
    std::map<std::string, std::size_t> codeLayers_;  // code bytes -> layers_ index
    std::size_t codeColours_ = 0;
    bool listed_ = false;  // a code list is given
    CodeList codes_;
    // The stations' name hashes, once each, sorted once points come
    // (16 bytes a station; the names stay in the files): a station that is
    // a point stands there, labelled by the point's labels alone. A point
    // of a station's hash waits in the moves' file; Finish reads its name
    // back, so only a station of its name moves.
    std::vector<StationEntry> stations_;
    bool stationsSorted_ = false;
};

DxfWriter::DxfWriter(const std::string& path, const CodeList* codes)
    : path_(path), out_(path, true), listed_(codes != nullptr), codes_(listed_ ? *codes : CodeList())
{
    spool_ = OpenSpoolFile(path_ + kSpoolSuffix, spoolPath_);
    if (spool_ != nullptr) moveSpool_ = OpenSpoolFile(path_ + kMoveSpoolSuffix, moveSpoolPath_);
    if (moveSpool_ == nullptr) {
        const int error = errno;
        CloseSpool();
        throw Failure{ErrorKind::CannotCreate, "cannot create a temporary file for '" + path_ +
                                                   "': " + std::strerror(error)};
    }
    layers_ = {{"0", kWhite},           {kNameLayer, kWhite},   {kHeightLayer, kGrey},
               {kCodeLayer, kGrey},     {kStationLayer, kRed},  {kStationNameLayer, kRed}};
}

DxfWriter::~DxfWriter()
{
    CloseSpool();
}

void DxfWriter::CloseSpool()
{
    if (moveSpool_ != nullptr) {
        std::fclose(moveSpool_);
        moveSpool_ = nullptr;
        if (!moveSpoolPath_.empty()) std::remove(moveSpoolPath_.c_str());
    }
    if (spool_ == nullptr) return;
    std::fclose(spool_);
    spool_ = nullptr;
    if (!spoolPath_.empty()) std::remove(spoolPath_.c_str());
}

void DxfWriter::SpoolFailed() const
{
    throw Failure{ErrorKind::Io, "cannot write the temporary file of '" + path_ + "': " +
                                     std::strerror(errno != 0 ? errno : EIO)};
}

void DxfWriter::Spool(const Mark& mark)
{
    const double place[3] = {mark.easting, mark.northing, mark.height};
    const std::uint32_t sizes[2] = {static_cast<std::uint32_t>(mark.name.size()),
                                    static_cast<std::uint32_t>(mark.code.size())};
    errno = 0;
    if (std::fwrite(&mark.kind, sizeof mark.kind, 1, spool_) != 1 ||
        std::fwrite(place, sizeof place, 1, spool_) != 1 ||
        std::fwrite(sizes, sizeof sizes, 1, spool_) != 1 ||
        std::fwrite(mark.name.data(), 1, mark.name.size(), spool_) != mark.name.size() ||
        std::fwrite(mark.code.data(), 1, mark.code.size(), spool_) != mark.code.size())
        SpoolFailed();
    const double values[3] = {mark.easting, mark.northing, mark.height};
    for (int axis = 0; axis < 3; ++axis) {
        min_[axis] = haveExtent_ ? std::min(min_[axis], values[axis]) : values[axis];
        max_[axis] = haveExtent_ ? std::max(max_[axis], values[axis]) : values[axis];
    }
    haveExtent_ = true;
}

bool DxfWriter::Unspool(Mark& mark)
{
    double place[3];
    std::uint32_t sizes[2];
    if (std::fread(&mark.kind, sizeof mark.kind, 1, spool_) != 1) {
        if (std::ferror(spool_)) SpoolFailed();
        return false;
    }
    if (std::fread(place, sizeof place, 1, spool_) != 1 ||
        std::fread(sizes, sizeof sizes, 1, spool_) != 1)
        SpoolFailed();
    mark.easting = place[0];
    mark.northing = place[1];
    mark.height = place[2];
    mark.name.resize(sizes[0]);
    mark.code.resize(sizes[1]);
    if (std::fread(mark.name.data(), 1, sizes[0], spool_) != sizes[0] ||
        std::fread(mark.code.data(), 1, sizes[1], spool_) != sizes[1])
        SpoolFailed();
    return true;
}

StationEntry* DxfWriter::StationsOf(std::string_view name)
{
    if (!stationsSorted_) {
        std::sort(stations_.begin(), stations_.end());
        stations_.erase(std::unique(stations_.begin(), stations_.end(),
                                    [](const StationEntry& a, const StationEntry& b) { return a.hash == b.hash; }),
                        stations_.end());
        stationsSorted_ = true;
    }
    const std::size_t hash = NameHash(name);
    const auto found = std::lower_bound(stations_.begin(), stations_.end(), StationEntry{hash, kNoMove});
    return found != stations_.end() && found->hash == hash ? &*found : nullptr;
}

void DxfWriter::SpoolMove(const std::string& name, const PointCoordinates& point)
{
    StationEntry* stations = StationsOf(name);
    if (stations == nullptr) return;
    const double place[3] = {point.easting, point.northing, point.height};
    const auto size = static_cast<std::uint32_t>(name.size());
    errno = 0;
    if (std::fwrite(&stations->lastMove, sizeof stations->lastMove, 1, moveSpool_) != 1 ||
        std::fwrite(place, sizeof place, 1, moveSpool_) != 1 ||
        std::fwrite(&size, sizeof size, 1, moveSpool_) != 1 ||
        std::fwrite(name.data(), 1, name.size(), moveSpool_) != name.size())
        SpoolFailed();
    stations->lastMove = moveSpoolBytes_;
    moveSpoolBytes_ += sizeof stations->lastMove + sizeof place + sizeof size + name.size();
}

void DxfWriter::PlaceAtPoint(Mark& mark)
{
    mark.atPoint = false;
    const StationEntry* stations = StationsOf(mark.name);
    std::string name;
    for (std::uint64_t move = stations != nullptr ? stations->lastMove : kNoMove; move != kNoMove;) {
        double place[3];
        std::uint32_t size = 0;
        errno = 0;
        // The moves' file holds a few dozen bytes a station: its offsets
        // fit a long.
        if (std::fseek(moveSpool_, static_cast<long>(move), SEEK_SET) != 0 ||
            std::fread(&move, sizeof move, 1, moveSpool_) != 1 ||
            std::fread(place, sizeof place, 1, moveSpool_) != 1 ||
            std::fread(&size, sizeof size, 1, moveSpool_) != 1)
            SpoolFailed();
        name.resize(size);
        if (std::fread(name.data(), 1, size, moveSpool_) != size) SpoolFailed();
        if (name != mark.name) continue;
        mark.atPoint = true;
        mark.easting = place[0];
        mark.northing = place[1];
        mark.height = place[2];
        return;
    }
}

void DxfWriter::AddPoint(const JobPoint& point)
{
    if (!HasFiniteCoordinates(point.point)) {
        ++skipped_;
        return;
    }
    if (!stations_.empty()) SpoolMove(point.name, point.point);
    Spool(Mark{MarkKind::Point, point.point.easting, point.point.northing, point.point.height,
               point.name, point.code});
}

void DxfWriter::Station(const OutputStation& station)
{
    const PointCoordinates& at = station.mark;
    if (!HasFiniteCoordinates(at)) return;
    const std::string name(station.name.substr(0, station.name.find('\0')));
    if (!stationsSorted_) {
        stations_.push_back(StationEntry{NameHash(name), kNoMove});
    } else if (StationsOf(name) == nullptr) {
        // A station of a new hash after the points began goes in its place.
        const StationEntry entry{NameHash(name), kNoMove};
        stations_.insert(std::lower_bound(stations_.begin(), stations_.end(), entry), entry);
    }
    Spool(Mark{MarkKind::Station, at.easting, at.northing, at.height, name,
               std::string(station.code.substr(0, station.code.find('\0')))});
}

const CodeEntry* DxfWriter::ListedLayer(const std::string& code) const
{
    const CodeEntry* listed = listed_ ? FindRecordCode(codes_, code) : nullptr;
    return listed != nullptr && !listed->layer.empty() ? listed : nullptr;
}

int DxfWriter::NextPaletteColour()
{
    // With a code list, the palette passes over the colours the list gives
    // and those a layer has, while it has others.
    for (std::size_t tried = 0; listed_ && tried < std::size(kCodeColours); ++tried) {
        const int colour = kCodeColours[(codeColours_ + tried) % std::size(kCodeColours)];
        const bool listedColour = std::any_of(codes_.begin(), codes_.end(), [colour](const auto& entry) {
            return entry.second.colour.aci == colour;
        });
        const bool layerColour = std::any_of(layers_.begin(), layers_.end(),
                                             [colour](const Layer& layer) { return layer.colour == colour; });
        if (listedColour || layerColour) continue;
        codeColours_ += tried + 1;
        return colour;
    }
    return kCodeColours[codeColours_++ % std::size(kCodeColours)];
}

const std::string& DxfWriter::CodeLayer(const std::string& code)
{
    const auto found = codeLayers_.find(code);
    if (found != codeLayers_.end()) return layers_[found->second].name;
    const CodeEntry* listed = listed_ ? FindRecordCode(codes_, code) : nullptr;
    if (ListedLayer(code) != nullptr) {
        // The list's layer, shared by every code that names it.
        const std::string name = ListedLayerName(listed->layer);
        const auto same = std::find_if(layers_.begin(), layers_.end(),
                                       [&name](const Layer& layer) { return layer.name == name; });
        const auto at = static_cast<std::size_t>(same - layers_.begin());
        if (at == layers_.size())
            layers_.push_back({name, listed->colour.aci != 0 ? listed->colour.aci : NextPaletteColour()});
        codeLayers_[code] = at;
        return layers_[at].name;
    }
    const std::string base = LayerNameOf(code);
    std::string name = base;
    // Layer names are the same in any case; the names here are upper case.
    for (int suffix = 2;; ++suffix) {
        const bool taken = std::any_of(layers_.begin(), layers_.end(),
                                       [&name](const Layer& layer) { return layer.name == name; });
        if (!taken) break;
        const std::string tail = "-" + std::to_string(suffix);
        name = base.substr(0, kMaxLayerName - tail.size()) + tail;
    }
    const int colour =
        listed != nullptr && listed->colour.aci != 0 ? listed->colour.aci : NextPaletteColour();
    layers_.push_back({name, colour});
    codeLayers_[code] = layers_.size() - 1;
    return layers_.back().name;
}

void DxfWriter::Group(int code, std::string_view value)
{
    char line[16];
    std::snprintf(line, sizeof line, "%3d\n", code);
    std::string text(line);
    text.append(value.data(), value.size());
    text += '\n';
    out_.Append(text);
}

void DxfWriter::Group(int code, int value)
{
    Group(code, std::to_string(value));
}

void DxfWriter::Number(int code, double value)
{
    char text[kPlainNumberSize];
    Group(code, std::string_view(text, static_cast<std::size_t>(WritePlainNumber(text, value) - text)));
}

void DxfWriter::Point3(int first, double x, double y, double z)
{
    Number(first, x);
    Number(first + 10, y);
    Number(first + 20, z);
}

void DxfWriter::Variable(const char* name, int code, int value)
{
    Group(9, name);
    Group(code, value);
}

void DxfWriter::WriteHeader()
{
    Group(0, "SECTION");
    Group(2, "HEADER");
    Group(9, "$ACADVER");
    Group(1, "AC1009");
    Group(9, "$DWGCODEPAGE");
    Group(3, "ANSI_1252");
    Group(9, "$INSBASE");
    Point3(10, 0.0, 0.0, 0.0);
    Group(9, "$EXTMIN");
    Point3(10, min_[0], min_[1], min_[2]);
    Group(9, "$EXTMAX");
    Point3(10, max_[0], max_[1], max_[2]);
    Group(9, "$LIMMIN");
    Number(10, min_[0]);
    Number(20, min_[1]);
    Group(9, "$LIMMAX");
    Number(10, max_[0]);
    Number(20, max_[1]);
    Variable("$INSUNITS", 70, kUnitsMetres);
    Variable("$MEASUREMENT", 70, kMeasurementMetric);
    Variable("$PDMODE", 70, kPointCircleCross);
    Group(9, "$PDSIZE");
    Number(40, labelHeight_);
    Group(9, "$TEXTSIZE");
    Number(40, labelHeight_);
    Group(0, "ENDSEC");
}

void DxfWriter::WriteTables()
{
    Group(0, "SECTION");
    Group(2, "TABLES");
    Group(0, "TABLE");
    Group(2, "LTYPE");
    Group(70, 1);
    Group(0, "LTYPE");
    Group(2, "CONTINUOUS");
    Group(70, 0);
    Group(3, "Solid line");
    Group(72, 65);
    Group(73, 0);
    Number(40, 0.0);
    Group(0, "ENDTAB");
    Group(0, "TABLE");
    Group(2, "LAYER");
    Group(70, static_cast<int>(layers_.size()));
    for (const Layer& layer : layers_) {
        Group(0, "LAYER");
        Group(2, layer.name);
        Group(70, 0);
        Group(62, layer.colour);
        Group(6, "CONTINUOUS");
    }
    Group(0, "ENDTAB");
    Group(0, "TABLE");
    Group(2, "STYLE");
    Group(70, 1);
    Group(0, "STYLE");
    Group(2, "STANDARD");
    Group(70, 0);
    Number(40, 0.0);
    Number(41, 1.0);
    Number(50, 0.0);
    Group(71, 0);
    Number(42, labelHeight_);
    Group(3, "txt");
    Group(4, "");
    Group(0, "ENDTAB");
    Group(0, "ENDSEC");
}

void DxfWriter::WritePoint(const std::string& layer, const Mark& mark, int colour)
{
    Group(0, "POINT");
    Group(8, layer);
    if (colour != 0) Group(62, colour);
    Point3(10, mark.easting, mark.northing, mark.height);
}

void DxfWriter::WriteText(const std::string& layer, double x, double y, double z,
                          const std::string& text)
{
    Group(0, "TEXT");
    Group(8, layer);
    Point3(10, x, y, z);
    Number(40, labelHeight_);
    Group(1, text);
}

void DxfWriter::WriteMark(const Mark& mark)
{
    const double h = labelHeight_;
    const double x = mark.easting + kLabelRight * h;
    const double z = mark.height;
    char height[32];
    std::snprintf(height, sizeof height, "%.*f", kHeightDecimals, mark.height);
    if (mark.kind == MarkKind::Station) {
        if (mark.atPoint) {
            WritePoint(kStationLayer, mark);
            return;
        }
        WritePoint(kStationLayer, mark);
        WriteText(kStationNameLayer, x, mark.northing + kNameUp * h, z, DxfText(mark.name));
        WriteText(kHeightLayer, x, mark.northing - kHeightDown * h, z, height);
        return;
    }
    // A listed colour its layer does not have goes on the point itself.
    const std::string& layer = CodeLayer(mark.code);
    const CodeEntry* listed = listed_ ? FindRecordCode(codes_, mark.code) : nullptr;
    const int colour = listed != nullptr ? listed->colour.aci : 0;
    WritePoint(layer, mark, colour != 0 && colour != layers_[codeLayers_[mark.code]].colour ? colour : 0);
    WriteText(kNameLayer, x, mark.northing + kNameUp * h, z, DxfText(mark.name));
    WriteText(kHeightLayer, x, mark.northing - kHeightDown * h, z, height);
    if (!mark.code.empty())
        WriteText(kCodeLayer, x, mark.northing - kCodeDown * h, z, DxfText(mark.code));
}

void DxfWriter::Finish()
{
    if (spool_ == nullptr) return;
    // First the extent and the layers, then the drawing.
    labelHeight_ = LabelHeightFor(std::max(max_[0] - min_[0], max_[1] - min_[1]));
    if (std::fflush(spool_) != 0) SpoolFailed();
    std::rewind(spool_);
    Mark mark;
    // The list's layers first: a code layer made for another code never
    // takes their names.
    if (listed_) {
        while (Unspool(mark))
            if (mark.kind == MarkKind::Point && ListedLayer(mark.code) != nullptr) CodeLayer(mark.code);
        std::rewind(spool_);
    }
    while (Unspool(mark))
        if (mark.kind == MarkKind::Point) CodeLayer(mark.code);
    WriteHeader();
    WriteTables();
    Group(0, "SECTION");
    Group(2, "ENTITIES");
    std::rewind(spool_);
    if (std::fflush(moveSpool_) != 0) SpoolFailed();
    while (Unspool(mark)) {
        if (mark.kind == MarkKind::Station) PlaceAtPoint(mark);
        WriteMark(mark);
    }
    Group(0, "ENDSEC");
    Group(0, "EOF");
    CloseSpool();
    out_.Close();
    // Written whole: the file takes its place (the host's own temporary,
    // which it keeps only once the whole run has succeeded).
    out_.Keep();
}

}  // namespace

std::unique_ptr<GisWriter> CreateDxfWriter(const std::string& path, const CodeList* codes)
{
    return std::make_unique<DxfWriter>(path, codes);
}

}  // namespace r326
