#include "survey/control_points.h"

#include "survey/point_file.h"

namespace r326 {

namespace {

constexpr const char* kControlColumns[] = {"name", "easting", "northing", "height"};
constexpr PointFileLayout kControlLayout = {kControlColumns, 4, 4, "control point"};

}  // namespace

void LoadControlFile(const std::string& path, ControlTable& table)
{
    ReadPointFile(path, kControlLayout, [&table](const PointFileRow& row) {
        const ControlPoint point = {row.values[0], row.values[1], row.values[2]};
        if (!table.emplace(row.name, point).second)
            return "control point '" + row.name + "' is given twice";
        return std::string();
    });
}

}  // namespace r326
