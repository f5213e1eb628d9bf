#include "writers/gis/kept_stations.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/error_kind.h"

namespace r326 {

namespace {

// Encoded stations written to the file at once, and read back at once.
constexpr std::size_t kChunkBytes = 64 * 1024;

// A station on the file: the lengths of its name and code (32 bits each),
// whether its mark is known (a byte), its easting, northing and height,
// then the name's and the code's bytes.
constexpr std::size_t kHeadBytes = 2 * sizeof(std::uint32_t) + 1 + 3 * sizeof(double);

struct StationHead {
    std::uint32_t nameBytes = 0;
    std::uint32_t codeBytes = 0;
    PointCoordinates mark;
};

void AppendHead(std::string& out, const StationHead& head)
{
    char bytes[kHeadBytes];
    char* at = bytes;
    std::memcpy(at, &head.nameBytes, sizeof head.nameBytes);
    at += sizeof head.nameBytes;
    std::memcpy(at, &head.codeBytes, sizeof head.codeBytes);
    at += sizeof head.codeBytes;
    *at++ = head.mark.known ? 1 : 0;
    for (const double value : {head.mark.easting, head.mark.northing, head.mark.height}) {
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
    }
    out.append(bytes, sizeof bytes);
}

// The head of the station at `at` in `window` into `head`; false when the
// window does not hold the whole station.
bool WholeStationAt(const std::string& window, std::size_t at, StationHead& head)
{
    if (window.size() - at < kHeadBytes) return false;
    const char* bytes = window.data() + at;
    std::memcpy(&head.nameBytes, bytes, sizeof head.nameBytes);
    bytes += sizeof head.nameBytes;
    std::memcpy(&head.codeBytes, bytes, sizeof head.codeBytes);
    bytes += sizeof head.codeBytes;
    head.mark.known = *bytes++ != 0;
    for (double* value : {&head.mark.easting, &head.mark.northing, &head.mark.height}) {
        std::memcpy(value, bytes, sizeof *value);
        bytes += sizeof *value;
    }
    return window.size() - at - kHeadBytes >= std::size_t{head.nameBytes} + head.codeBytes;
}

std::string_view UpToZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

KeptStations::KeptStations(const std::string& output, std::size_t inMemory)
    : output_(output), inMemory_(inMemory), file_("cannot keep the stations of '" + output + "'")
{
}

void KeptStations::Add(std::string_view name, std::string_view code, const PointCoordinates& mark)
{
    name = UpToZero(name);
    code = UpToZero(code);
    ++count_;
    if (memory_.size() < inMemory_) {
        memory_.push_back(KeptStation{std::string(name), std::string(code), mark});
        return;
    }
    AppendHead(pending_, StationHead{static_cast<std::uint32_t>(name.size()),
                                     static_cast<std::uint32_t>(code.size()), mark});
    pending_.append(name);
    pending_.append(code);
    if (pending_.size() >= kChunkBytes) Flush();
}

void KeptStations::Flush()
{
    if (pending_.empty()) return;
    file_.Append(pending_.data(), pending_.size());
    pending_.clear();
}

void KeptStations::Visit(const std::function<void(const KeptStation&)>& visit)
{
    for (const KeptStation& station : memory_) visit(station);
    if (count_ == memory_.size()) return;
    Flush();
    // The file in chunks; a station cut by a chunk's end waits for the next.
    std::string window;
    std::size_t at = 0;  // the first byte of `window` not yet taken
    std::uint64_t offset = 0;
    KeptStation station;
    for (std::size_t visited = memory_.size(); visited < count_;) {
        StationHead head;
        if (!WholeStationAt(window, at, head)) {
            window.erase(0, at);
            at = 0;
            const auto bytes =
                static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, file_.Size() - offset));
            if (bytes == 0)
                throw Failure{ErrorKind::Internal, "the stations of '" + output_ +
                                                       "' end early on their temporary file"};
            const std::size_t kept = window.size();
            window.resize(kept + bytes);
            file_.Read(offset, &window[kept], bytes);
            offset += bytes;
            continue;
        }
        const char* bytes = window.data() + at + kHeadBytes;
        station.name.assign(bytes, head.nameBytes);
        station.code.assign(bytes + head.nameBytes, head.codeBytes);
        station.mark = head.mark;
        at += kHeadBytes + head.nameBytes + head.codeBytes;
        ++visited;
        visit(station);
    }
}

}  // namespace r326
