#pragma once
// The date of the run as the plan's title block shows it. A run can be
// made to give the same bytes on any day: SOURCE_DATE_EPOCH, the
// reproducible-builds convention, gives the moment instead of the clock.

#include <ctime>
#include <string>

namespace r326 {

// The environment variable that fixes the date of the run.
inline constexpr const char* kSourceDateEpoch = "SOURCE_DATE_EPOCH";

// The UTC date "YYYY-MM-DD" of `sourceDateEpoch` (decimal seconds since
// 1970-01-01 00:00 UTC, digits only, up to year 9999) when it is given
// and valid, else of `now`; empty when neither gives a date.
std::string RunDate(const char* sourceDateEpoch, std::time_t now);

// The moment of the run: `sourceDateEpoch` when it is given and valid (as
// for RunDate), else `now`.
std::time_t RunMoment(const char* sourceDateEpoch, std::time_t now);

}  // namespace r326
