#include "reference_host/run_date.h"

#include <cstdint>

namespace r326 {

namespace {

// Seconds to the end of the year 9999: a later moment has no four-digit year.
constexpr std::int64_t kLastSecond = 253402300799;

// The seconds of `text`; false when it is not digits only or is too large.
bool EpochSeconds(const char* text, std::int64_t& seconds)
{
    if (text == nullptr || *text == '\0') return false;
    seconds = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        seconds = seconds * 10 + (*c - '0');
        if (seconds > kLastSecond) return false;
    }
    return true;
}

}  // namespace

std::time_t RunMoment(const char* sourceDateEpoch, std::time_t now)
{
    std::int64_t seconds = 0;
    return EpochSeconds(sourceDateEpoch, seconds) ? static_cast<std::time_t>(seconds) : now;
}

std::string RunDate(const char* sourceDateEpoch, std::time_t now)
{
    const std::time_t moment = RunMoment(sourceDateEpoch, now);
    const std::tm* utc = std::gmtime(&moment);
    if (utc == nullptr) return std::string();
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%d", utc) == 0) return std::string();
    return text;
}

}  // namespace r326
