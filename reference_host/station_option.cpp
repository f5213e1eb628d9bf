/*
 * Parses one --station value and adds it to the table, turning either refusal into a usage
 * Failure.
 */
#include "reference_host/station_option.h"

#include "text/error_kind.h"

namespace r326 {

void ParseStationOption(const std::string& option, StationTable& table)
{
    const Expected<NamedStation> station = ParseStationText(option);
    // An error of kind Usage has its message replaced by the expected form; other kinds keep
    // theirs behind the option's text.
    if (!station && station.Error().kind == ErrorKind::Usage)
        throw Failure{ErrorKind::Usage, "--station takes NAME=E,N,H[,ORIENT], not '" + option + "'"};
    if (!station)
        throw Failure{ErrorKind::Usage, "--station '" + option + "': " + station.Error().message};
    if (const Expected<void> added = AddStation(*station, table); !added)
        throw Failure{ErrorKind::Usage, added.Error().message};
}

}  // namespace r326
