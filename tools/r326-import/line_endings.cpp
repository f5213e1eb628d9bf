#include "line_endings.h"

#include <cstring>

bool HasBareLineFeeds(const std::string& content)
{
    for (std::size_t at = content.find('\n'); at != std::string::npos;
         at = content.find('\n', at + 1))
        if (at == 0 || content[at - 1] != '\r') return true;
    return false;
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
        if (textEnd > lineStart && content[textEnd - 1] == '\r') --textEnd;
        converted.append(content, lineStart, textEnd - lineStart);
        converted += "\r\n";
        lineStart = lineEnd + 1;
    }
    return converted;
}
