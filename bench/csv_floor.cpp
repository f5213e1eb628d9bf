// csv_floor DOWNLOAD STATIONS OUT: the floor of the reference host's CSV
// run with station coordinates. It writes the bytes of
//   r326-import --quiet --format csv --stations STATIONS -o OUT DOWNLOAD
// for the benchmarks' generated download by the least work that can: one
// thread reads the download in 64 KiB blocks, splits its lines in place,
// converts each number once (the plug-in's ScanNumber), reduces the slope
// distance and locates the point (one sine and cosine each, the survey's
// own functions), writes every number as its shortest plain text and the
// rows through one buffer in 64 KiB writes. It keeps no record, checks no
// grammar beyond the tags it reads by, remembers no point, and writes no
// message.
//
// It handles the downloads bench_download writes and nothing else: blocks
// with their tags at the start of every line, ASCII texts that need no CSV
// quotes, a coordinate for every station. Anything else stops it with a
// message and exit status 1, so that it never writes other bytes than the
// host and passes for faster.

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>

#include "geometry/survey_geometry.h"
#include "host/imp_pol_data.h"
#include "import/download_fields.h"
#include "import/download_vocabulary.h"
#include "survey/station_coordinates.h"
#include "text/shortest_number.h"

namespace r326 {

namespace {

// Bytes of every read of the download and every write of the CSV.
constexpr std::size_t kBlockBytes = 64 * 1024;
// Room for one row: the texts at their widths and the numbers at their
// longest, far beyond any row of the benchmarks' download.
constexpr std::size_t kRowRoom = 8192;
// Lines of a station block after its opening line, and of a point block.
constexpr int kStationLines = 3;
constexpr int kPointLines = 6;

// The host's header row with the coordinate columns.
constexpr std::string_view kHeader =
    "StaName,StaCode,PtName,PtCode,InstHeight,TargetHeight,SlopeDist,ZenithAngle,HorizDist,"
    "HorizAngle,VertDist,Text3,Text100,Text16,PtCodeLong,Code,Easting,Northing,Height\n";

[[noreturn]] void Stop(const std::string& why)
{
    std::fprintf(stderr, "csv_floor: %s\n", why.c_str());
    std::exit(EXIT_FAILURE);
}

// The CSV, written in blocks of 64 KiB.
class BlockWriter {
public:
    explicit BlockWriter(int fd) : fd_(fd) {}

    // Room for one row at the end of what is pending.
    char* Room() { return buffer_ + pending_; }
    // The row ends at `end`; a full block goes out.
    void Wrote(char* end)
    {
        pending_ = static_cast<std::size_t>(end - buffer_);
        if (pending_ < kBlockBytes) return;
        WriteOut(kBlockBytes);
        pending_ -= kBlockBytes;
        std::memmove(buffer_, buffer_ + kBlockBytes, pending_);
    }
    void Finish() { WriteOut(pending_); }

private:
    void WriteOut(std::size_t bytes)
    {
        for (std::size_t done = 0; done < bytes;) {
            const ssize_t wrote = write(fd_, buffer_ + done, bytes - done);
            if (wrote <= 0) Stop("cannot write the CSV");
            done += static_cast<std::size_t>(wrote);
        }
    }

    int fd_;
    std::size_t pending_ = 0;
    char buffer_[kBlockBytes + kRowRoom];
};

using Stations = std::unordered_map<std::string, StationCoordinates>;

// The station file bench_download writes: a header, then name,easting,northing,height.
Stations ReadStations(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line)) Stop(std::string("cannot read ") + path);
    Stations stations;
    while (std::getline(in, line)) {
        const std::size_t name = line.find(',');
        if (name == std::string::npos) Stop("a station row without values");
        StationCoordinates& station = stations[line.substr(0, name)];
        const char* values = line.c_str() + name + 1;
        station.easting = std::strtod(values, const_cast<char**>(&values));
        station.northing = std::strtod(values + 1, const_cast<char**>(&values));
        station.height = std::strtod(values + 1, nullptr);
    }
    return stations;
}

// Copies a text that the host writes as it is; stops at one it would quote
// or encode.
char* PutText(char* out, const char* text)
{
    const char* start = text;
    for (; *text != '\0'; ++text) {
        const auto c = static_cast<unsigned char>(*text);
        if (c <= ' ' || c >= 0x7f || c == ',' || c == '"') {
            if (c == ' ' && text != start && text[1] != '\0') {
                *out++ = ' ';
                continue;
            }
            Stop("a text the CSV would quote or encode");
        }
        *out++ = static_cast<char>(c);
    }
    return out;
}

char* PutNumber(char* out, double value)
{
    *out++ = ',';
    return std::isfinite(value) ? WritePlainNumber(out, value) : out;
}

char* PutField(char* out, const char* text)
{
    *out++ = ',';
    return PutText(out, text);
}

// One row of the CSV for the record, its code and its point.
char* PutRow(char* out, const ImpPolData& r, const char* code, const PointCoordinates& point)
{
    out = PutText(out, r.StaName);
    out = PutField(out, r.StaCode);
    out = PutField(out, r.PtName);
    out = PutField(out, r.PtCode);
    out = PutNumber(out, r.InstHeight);
    out = PutNumber(out, r.TargetHeight);
    out = PutNumber(out, r.SlopeDist);
    out = PutNumber(out, r.ZenithAngle);
    out = PutNumber(out, r.HorizDist);
    out = PutNumber(out, r.HorizAngle);
    out = PutNumber(out, r.VertDist);
    out = PutField(out, r.Text3);
    out = PutField(out, r.Text100);
    out = PutField(out, r.Text16);
    out = PutField(out, r.PtCodeLong);
    out = PutField(out, code);
    out = PutNumber(out, point.easting);
    out = PutNumber(out, point.northing);
    out = PutNumber(out, point.height);
    *out++ = '\n';
    return out;
}

template <std::size_t N>
void Store(char (&field)[N], const char* text)
{
    StoreText(field, N, text);
}

// Follows the blocks line by line, as the plug-in fills its record.
class Floor {
public:
    Floor(const Stations& stations, BlockWriter& out) : stations_(stations), out_(out) {}

    // One line of `length` characters, its line end taken off and a zero
    // behind it.
    void Line(const char* line, std::size_t length)
    {
        length_ = length;
        if (left_ == 0) {
            Open(line);
            return;
        }
        const int at = (inPoint_ ? kPointLines : kStationLines) - left_--;
        if (at == 0) {
            Store(inPoint_ ? record_.PtName : record_.StaName, Value(line, ""));
            return;
        }
        if (inPoint_)
            PointLine(at, line);
        else
            StationLine(at, line);
    }

private:
    bool Tagged(const char* line, const char* tag) const
    {
        return length_ >= kTagLength && std::memcmp(line, tag, kTagLength) == 0;
    }
    // The value behind `tag` at the start of the line ("" for a name line).
    const char* Value(const char* line, const char* tag) const
    {
        if (*tag != '\0' && !Tagged(line, tag)) Stop(std::string("a line without ") + tag);
        return length_ < kTagLength ? "" : line + kTagLength;
    }

    void Open(const char* line)
    {
        if (Tagged(line, kStationTag)) {
            record_.EmptyAll();
            inPoint_ = false;
            left_ = kStationLines;
        } else if (Tagged(line, kPointTag)) {
            inPoint_ = true;
            left_ = kPointLines;
        }
    }

    void StationLine(int at, const char* line)
    {
        if (at == 1) {
            Store(record_.StaCode, Value(line, kStationCodeTag));
            return;
        }
        record_.InstHeight = ScanNumber(Value(line, kInstrumentHeightTag));
        const auto found = stations_.find(record_.StaName);
        if (found == stations_.end()) Stop(std::string("no coordinates for ") + record_.StaName);
        station_ = &found->second;
    }

    void PointLine(int at, const char* line);

    const Stations& stations_;
    BlockWriter& out_;
    ImpPolData record_{};
    const StationCoordinates* station_ = nullptr;
    char code_[sizeof ImpPolData::PtCodeLong] = {};
    bool inPoint_ = false;
    int left_ = 0;
    std::size_t length_ = 0;  // of the line at hand
};

void Floor::PointLine(int at, const char* line)
{
    switch (at) {
    case 1: {
        const char* code = Value(line, kPointCodeTag);
        const std::size_t length = length_ - kTagLength;
        if (length > kLongCodeMax) Stop("a point code the host keeps none of");
        if (length <= kShortCodeMax)
            Store(record_.PtCode, code);
        else
            Store(record_.PtCodeLong, code);
        Store(code_, code);
        return;
    }
    case 2: record_.TargetHeight = ScanNumber(Value(line, kTargetHeightTag)); return;
    case 3: record_.HorizAngle = ScanNumber(Value(line, kHorizAngleTag)); return;
    case 4: record_.ZenithAngle = ScanNumber(Value(line, kZenithAngleTag)); return;
    default: break;
    }
    record_.SlopeDist = ScanNumber(Value(line, kSlopeDistTag));
    double horizDist = 0.0;
    double vertDist = 0.0;
    ReduceSlope(horizDist, vertDist, record_.SlopeDist, record_.ZenithAngle);
    record_.HorizDist = horizDist;
    record_.VertDist = vertDist;
    if (station_ == nullptr) Stop("a point block before any station");
    const PointCoordinates point = LocateSighting(SightingOf(record_), *station_, 0.0);
    out_.Wrote(PutRow(out_.Room(), record_, code_, point));
}

// Reads the download in blocks and hands the floor every line.
void ReadLines(int fd, Floor& floor)
{
    static char buffer[kBlockBytes + kBlockBytes];
    std::size_t kept = 0;  // the start of a line that the last block cut
    for (;;) {
        const ssize_t got = read(fd, buffer + kept, kBlockBytes);
        if (got < 0) Stop("cannot read the download");
        const std::size_t end = kept + static_cast<std::size_t>(got);
        if (got == 0) {
            if (kept > 0) {
                buffer[kept] = '\0';
                floor.Line(buffer, kept);
            }
            return;
        }
        char* line = buffer;
        while (char* feed = static_cast<char*>(std::memchr(line, '\n', buffer + end - line))) {
            *feed = '\0';
            std::size_t length = static_cast<std::size_t>(feed - line);
            if (length > 0 && feed[-1] == '\r') {
                feed[-1] = '\0';
                --length;
            }
            floor.Line(line, length);
            line = feed + 1;
        }
        kept = static_cast<std::size_t>(buffer + end - line);
        if (kept > kBlockBytes) Stop("a line longer than a block");
        std::memmove(buffer, line, kept);
    }
}

}  // namespace

int RunCsvFloor(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: csv_floor DOWNLOAD STATIONS OUT\n");
        return EXIT_FAILURE;
    }
    const Stations stations = ReadStations(argv[2]);
    const int in = open(argv[1], O_RDONLY);
    if (in < 0) Stop(std::string("cannot open ") + argv[1]);
    const int outFd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0) Stop(std::string("cannot create ") + argv[3]);
    static BlockWriter out(outFd);
    std::memcpy(out.Room(), kHeader.data(), kHeader.size());
    out.Wrote(out.Room() + kHeader.size());
    Floor floor(stations, out);
    ReadLines(in, floor);
    out.Finish();
    close(in);
    return close(outFd) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace r326

int main(int argc, char** argv)
{
    return r326::RunCsvFloor(argc, argv);
}
