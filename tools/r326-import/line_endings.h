#pragma once
// Line ends of a download. The plug-in removes the last character of every
// line, which is right for the CR LF line ends that downloads carry; a file
// with LF line ends is handed over as CR LF instead.

#include <cstddef>
#include <istream>
#include <string>

namespace r326 {

struct LineSurvey {
    bool bareLineFeeds = false;  // some line ends in a line feed with no CR before it
    std::size_t lineFeeds = 0;
};

// Reads `stream` to its end and tells its line ends, keeping nothing of it.
LineSurvey SurveyLineEnds(std::istream& stream);

// `content` with every line ending in CR LF, the final line too: a CR is put
// before each bare line feed, and a final line without a line feed gets CR LF.
// Lines that already end in CR LF are kept as they are.
std::string WithCrLfLineEnds(const std::string& content);

}  // namespace r326
