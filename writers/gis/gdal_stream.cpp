#include "writers/gis/gdal_stream.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include <cpl_vsi.h>

namespace r326 {
namespace {

// The reason of the first failed write to that file (errno), 0 for none.
// GDAL's stream is one for the process, and so is this.
int streamError = 0;

// GDAL's KML writer gives its document no name, and cleans a folder's name
// into an XML element name ("NORTH_FIELD" for "NORTH FIELD"): the
// document's <name> element is put into the stream behind the tag that
// opens the document (which GDAL writes in one piece), once.
constexpr std::string_view kKmlDocumentTag = "<Document id=\"root_doc\">";
std::string kmlDocumentName;  // the element, or empty once written

size_t WriteToStream(const void* data, size_t size, size_t count, FILE* stream)
{
    const std::string_view bytes(static_cast<const char*>(data), size * count);
    const std::size_t tag = kmlDocumentName.empty() ? std::string_view::npos : bytes.find(kKmlDocumentTag);
    if (tag != std::string_view::npos) {
        const std::size_t split = tag + kKmlDocumentTag.size();
        const std::string named = std::string(bytes.substr(0, split)) + kmlDocumentName +
                                  std::string(bytes.substr(split));
        kmlDocumentName.clear();
        const bool written = std::fwrite(named.data(), 1, named.size(), stream) == named.size();
        if (!written && streamError == 0) streamError = errno;
        return written ? count : 0;
    }
    const size_t written = std::fwrite(data, size, count, stream);
    if (written != count && streamError == 0) streamError = errno;
    return written;
}

std::string XmlEscaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

size_t WriteToStandardOutput(const void* data, size_t size, size_t count, FILE* /*stream*/)
{
    return std::fwrite(data, size, count, stdout);
}

}  // namespace

bool WritesThroughStream(GisFormat format)
{
    return format == GisFormat::GeoJson || format == GisFormat::Kml;
}

bool StreamFile::Open(const std::string& path)
{
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    streamError = 0;
    VSIStdoutSetRedirection(WriteToStream, file_);
    return true;
}

bool StreamFile::Close()
{
    if (file_ == nullptr) return true;
    kmlDocumentName.clear();
    VSIStdoutSetRedirection(WriteToStandardOutput, stdout);
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    if (!closed && streamError == 0) streamError = errno;
    file_ = nullptr;
    return written && closed;
}

int StreamFile::Error() { return streamError; }

void StreamFile::NameKmlDocument(const std::string& title)
{
    kmlDocumentName = "<name>" + XmlEscaped(title) + "</name>";
}

}  // namespace r326
