/*
 * Surveys the line feeds of a stream in fixed-size chunks, and rewrites text held in memory so
 * that its lines end in CR LF.
 */
#include "line_endings.h"

#include <cstring>

namespace r326 {

LineSurvey SurveyLineEnds(std::istream& stream)
{
    // Bytes read at a time.
    constexpr std::size_t kChunk = 1 << 16;
    char chunk[kChunk];
    LineSurvey survey;
    char previous = '\0';
    // The last, short read fails but still delivers bytes, which gcount tells.
    while (stream.read(chunk, kChunk) || stream.gcount() > 0) {
        const char* end = chunk + stream.gcount();
        for (const char* at = chunk;
             (at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr; ++at) {
            ++survey.lineFeeds;
            // A CR LF pair may be split between two chunks, so the last byte of the previous one
            // is kept.
            const char before = at == chunk ? previous : at[-1];
            if (before != '\r') survey.bareLineFeeds = true;
        }
        previous = end[-1];
    }
    return survey;
}

std::string WithCrLfLineEnds(const std::string& content)
{
    std::string converted;
    converted.reserve(content.size() + content.size() / 8 + 2);
    std::size_t lineStart = 0;
    while (lineStart < content.size()) {
        const std::size_t feed = content.find('\n', lineStart);
        const std::size_t lineEnd = feed == std::string::npos ? content.size() : feed;
        std::size_t textEnd = lineEnd;
        // Drops the one CR that is written again below: "a\r\nb" gives "a\r\nb\r\n".
        if (textEnd > lineStart && content[textEnd - 1] == '\r') --textEnd;
        converted.append(content, lineStart, textEnd - lineStart);
        converted += "\r\n";
        lineStart = lineEnd + 1;
    }
    return converted;
}

}  // namespace r326
