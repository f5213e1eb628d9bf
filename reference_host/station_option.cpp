#include "reference_host/station_option.h"

#include "text/error_kind.h"

namespace r326 {

void ParseStationOption(const std::string& option, StationTable& table)
{
    const StationTextResult result = AddStationText(option, table);
    switch (result.fault) {
    case StationTextFault::None: return;
    case StationTextFault::Malformed:
        throw Failure{ErrorKind::Usage, "--station takes NAME=E,N,H[,ORIENT], not '" + option + "'"};
    case StationTextFault::BadValue:
        throw Failure{ErrorKind::Usage, "--station '" + option + "': " + result.reason};
    case StationTextFault::NotAdded: break;
    }
    throw Failure{ErrorKind::Usage, result.reason};
}

}  // namespace r326
