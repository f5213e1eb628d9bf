#pragma once
// Inside the GIS writers: GDAL's GeoJSON and KML writers pass over a
// failed write without a word. They write to GDAL's standard output stream
// instead, redirected into a file of our own, whose error flag tells. The
// stream is one for the process: one such file open at a time.

#include <cstdio>
#include <string>

#include "writers/gis/gis_formats.h"

namespace r326 {

// The name GDAL's drivers write to when they write to the stream.
inline constexpr const char* kGdalStdout = "/vsistdout/";

// Whether `format` is written through the stream (GeoJSON, KML).
bool WritesThroughStream(GisFormat format);

// The file GDAL's standard output stream goes to while it is open.
class StreamFile {
public:
    StreamFile() = default;
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;
    ~StreamFile() { Close(); }

    // Creates `path` (replacing it) and turns the stream into it; false
    // with errno when the file cannot be created.
    bool Open(const std::string& path);
    // Turns the stream back to standard output and closes the file; false
    // when any write to it failed (the reason in Error()).
    bool Close();
    // The reason (errno) of the first failed write to the file, 0 for none.
    static int Error();
    // GDAL's KML writer gives its document no name: `title` (UTF-8) is
    // written as the document's <name> element behind the tag that opens
    // the document, once.
    static void NameKmlDocument(const std::string& title);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace r326
