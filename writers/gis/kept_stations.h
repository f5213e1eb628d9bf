#pragma once
// The stations a KML file or a GeoPackage writes after its points, kept in
// the order they came: the first `inMemory` in memory, the rest in a
// temporary file (text/spill_file.h: in TMPDIR, gone when the run ends),
// some 50 bytes each, so that memory stays flat however many stations a
// job sets up. A temporary file that cannot be written or read throws
// Failure (Io), naming the output and the reason.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "survey/point_coordinates.h"
#include "text/spill_file.h"

namespace r326 {

// A station as the writers take it back: its record bytes (name and code
// up to their first zero) and its mark.
struct KeptStation {
    std::string name;  // record bytes
    std::string code;  // record bytes
    PointCoordinates mark;
};

class KeptStations {
public:
    // Stations kept in memory before the file takes the rest.
    static constexpr std::size_t kInMemory = 4096;

    // `output` names the file the stations are for, in a failure's message.
    explicit KeptStations(const std::string& output, std::size_t inMemory = kInMemory);

    // Keeps one more (the name and code as given, up to their first zero).
    void Add(std::string_view name, std::string_view code, const PointCoordinates& mark);
    bool Empty() const { return count_ == 0; }
    std::size_t Size() const { return count_; }
    // Calls visit for each station kept, in the order they came.
    void Visit(const std::function<void(const KeptStation&)>& visit);

private:
    void Flush();

    std::string output_;
    std::size_t inMemory_;
    std::size_t count_ = 0;
    std::vector<KeptStation> memory_;
    std::string pending_;  // encoded stations not yet on the file
    SpillFile file_;
};

}  // namespace r326
