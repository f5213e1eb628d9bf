#include "writers/pnezd_writer.h"

#include <string>

namespace r326 {

void PnezdWriter::Points(const std::vector<JobPoint>& points)
{
    std::string line;
    for (const JobPoint& p : points) {
        if (!HasFiniteCoordinates(p.point)) {
            ++skipped_;
            continue;
        }
        line.clear();
        AppendPointText(line, p.name);
        line += ',';
        AppendFixedDecimals(line, p.point.northing, decimals_);
        line += ',';
        AppendFixedDecimals(line, p.point.easting, decimals_);
        line += ',';
        AppendFixedDecimals(line, p.point.height, decimals_);
        line += ',';
        AppendPointText(line, p.code);
        line += '\n';
        out_.Append(line);
    }
}

void PnezdWriter::Finish()
{
    out_.Close();
}

}  // namespace r326
