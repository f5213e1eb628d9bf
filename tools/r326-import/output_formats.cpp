/*
 * Holds the output formats in one static table and answers questions about it by scanning from the
 * front, so the first matching row wins. The pointers handed out point into that table and stay
 * valid once it is built. Extension lookups compare the text as given, so callers lower it first;
 * the name lookup does that itself.
 */
#include "tools/r326-import/output_formats.h"

#include <algorithm>
#include <cctype>

namespace r326 {

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 0x7F can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const std::vector<FormatEntry>& Formats()
{
    // The Gpkg in rows whose format is not Gis is only a filler, so check format before reading
    // gisFormat. A nullptr extension keeps a row from being picked by extension: ".csv" alone
    // gives "csv", never "points".
    static const std::vector<FormatEntry> formats = {
        {"table", OutputFormat::Table, GisFormat::Gpkg, ".txt", {},
         "an aligned table for reading (default)"},
        {"csv", OutputFormat::Csv, GisFormat::Gpkg, ".csv", {},
         "RFC 4180 CSV, a .csvt of column types beside it"},
        {"jsonl", OutputFormat::Jsonl, GisFormat::Gpkg, ".jsonl", {},
         "one JSON object per record, every field exact"},
        {"pnezd", OutputFormat::Pnezd, GisFormat::Gpkg, nullptr, {".txt", ".csv"},
         "CAD point list P,N,E,Z,D, a row per point"},
        {"points", OutputFormat::Points, GisFormat::Gpkg, nullptr, {".csv"},
         "CSV point list with a header, .csvt beside it"},
        {"landxml", OutputFormat::Landxml, GisFormat::Gpkg, ".xml", {},
         "LandXML 1.2: points, observations per setup"},
        {"gpkg", OutputFormat::Gis, GisFormat::Gpkg, ".gpkg", {},
         "GeoPackage: points, stations, observations"},
        {"geojson", OutputFormat::Gis, GisFormat::GeoJson, ".geojson", {".json"},
         "GeoJSON points and stations; needs --crs"},
        {"kml", OutputFormat::Gis, GisFormat::Kml, ".kml", {},
         "KML folders points and stations; needs --crs"},
        {"dxf", OutputFormat::Gis, GisFormat::Dxf, ".dxf", {},
         "DXF drawing in metres: points, labels, stations"},
    };
    return formats;
}

const FormatEntry* FormatNamed(const std::string& name)
{
    const std::string lower = Lower(name);
    for (const FormatEntry& entry : Formats())
        if (lower == entry.name) return &entry;
    return nullptr;
}

const FormatEntry* FormatOfExtension(const std::string& extension)
{
    // The nullptr test must come first, since comparing a std::string with a null char pointer is
    // undefined.
    for (const FormatEntry& entry : Formats())
        if (entry.extension != nullptr && extension == entry.extension) return &entry;
    return nullptr;
}

bool Accepts(const FormatEntry& entry, const std::string& extension)
{
    if (entry.extension != nullptr && extension == entry.extension) return true;
    for (const char* also : entry.alsoAccepts)
        if (extension == also) return true;
    return false;
}

std::string FormatNameList()
{
    std::string list;
    for (const FormatEntry& entry : Formats()) list += (list.empty() ? "" : ", ") + std::string(entry.name);
    return list;
}

std::string FormatsText()
{
    // Columns of the list: name, extensions, description.
    constexpr std::size_t kExtensionColumn = 11;
    constexpr std::size_t kWhatColumn = 31;
    std::string text = "Formats (--format NAME, or taken from the extension of -o FILE):\n";
    for (const FormatEntry& entry : Formats()) {
        std::string line = "  " + std::string(entry.name);
        // Taking the larger size keeps resize from cutting a long name and leaves at least one
        // space after it: "  geojson" is 9 characters and is filled up to 11.
        line.resize(std::max(line.size() + 1, kExtensionColumn), ' ');
        if (entry.extension != nullptr) line += std::string(entry.extension) + " ";
        for (const char* also : entry.alsoAccepts) line += "(" + std::string(also) + ") ";
        // For geojson the text is now 11 + 9 + 8 = 28 characters, so three spaces bring the
        // description to column 31.
        line.resize(std::max(line.size(), kWhatColumn), ' ');
        text += line + entry.what + "\n";
    }
    text += "An extension in parentheses is accepted with --format, not taken alone.\n";
    return text;
}

}  // namespace r326
