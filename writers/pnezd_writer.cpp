/*
 * Builds each point's row in a reused buffer and appends it whole to the output, which Finish
 * closes.
 */
#include "writers/pnezd_writer.h"

#include <string>

namespace r326 {

void PnezdWriter::AddPoint(const JobPoint& p)
{
    // Tested before the buffer is touched: a skipped point changes only the count.
    if (!HasFiniteCoordinates(p.point)) {
        ++skipped_;
        return;
    }
    std::string& line = line_;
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

void PnezdWriter::Finish()
{
    out_.Close();
}

}  // namespace r326
