// The import against a plain model of the download rules, written the
// obvious way (clear the whole buffer, getline, strstr, strtod), on random
// downloads of every kind: clean, perturbed, LF line ends, and hostile ones
// with NUL bytes and overlong lines. Every record must agree byte for byte.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/import_harness.h"
#include "tests/support/download_writer.h"
#include "tests/support/random_source.h"

namespace r326 {

namespace {

// ---- The model ----------------------------------------------------------

// Bytes of the line buffer, as the import has it.
constexpr std::size_t kModelBuffer = 200;
// pi/200, gon to radians in one multiplication.
constexpr double kModelRadPerGon = 3.141592653589793 / 200.0;

struct ModelReader {
    std::istream& stream;
    char line[kModelBuffer];
    std::uint32_t reads = 0;

    void GetLine()
    {
        std::memset(line, 0, sizeof line);
        stream.getline(line, sizeof line);
        // The rest of an overlong line comes with the next read.
        if (stream.fail() && !stream.bad() && !stream.eof() && stream.gcount() == kModelBuffer - 1)
            stream.clear();
    }
    void Read()
    {
        GetLine();
        if (line[0] == '\0') GetLine();
        const std::size_t length = std::strlen(line);
        if (length > 0) line[length - 1] = '\0';
        // Whatever getline stored behind a NUL is no part of the line.
        std::memset(line + length, 0, sizeof line - length);
        ++reads;
    }
};

// The number at the start of `value`: the longest prefix of the decimal
// form, converted with strtod (the C locale's decimal point).
double ModelNumber(const char* value)
{
    const char* p = value;
    while (*p == ' ' || *p == '\t') ++p;
    std::string text;
    if (*p == '+' || *p == '-') text += *p++;
    std::size_t digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) text += *p++, ++digits;
    if (*p == '.') {
        std::string fraction = ".";
        const char* q = p + 1;
        while (std::isdigit(static_cast<unsigned char>(*q))) fraction += *q++, ++digits;
        if (digits > 0) text += fraction, p = q;
    }
    if (digits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        std::string exponent = "e";
        const char* q = p + 1;
        if (*q == '+' || *q == '-') exponent += *q++;
        if (std::isdigit(static_cast<unsigned char>(*q))) {
            while (std::isdigit(static_cast<unsigned char>(*q))) exponent += *q++;
            text += exponent;
        }
    }
    return std::strtod(text.c_str(), nullptr);
}

template <std::size_t N>
void ModelText(char (&field)[N], const char* value)
{
    std::memset(field, 0, N);
    std::strncpy(field, value, N - 1);
}

// The name on a name line from `column` on; empty when the line is not
// longer than that.
template <std::size_t N>
void ModelName(char (&field)[N], const char* line, std::size_t column)
{
    ModelText(field, std::strlen(line) > column ? line + column : "");
}

std::vector<ImpPolData> ModelImport(const std::string& download, bool bounded, std::uint32_t limit)
{
    std::istringstream stream(download);
    ModelReader reader{stream, {}, 0};
    ImpPolData record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    std::vector<ImpPolData> records;
    const std::uint32_t lineLimit = bounded ? limit : 0xFFFFFFFFu;
    while (!stream.eof() && !stream.fail() && reader.reads < lineLimit) {
        reader.Read();
        const char* line = reader.line;
        if (const char* sta = std::strstr(line, "STA:")) {
            const std::size_t column = static_cast<std::size_t>(sta - line) + 4;
            reader.Read();
            std::memset(static_cast<void*>(&record), 0, sizeof record);
            ModelName(record.StaName, line, column);
            reader.Read();
            if (const char* v = std::strstr(line, "STC:")) ModelText(record.StaCode, v + 4);
            reader.Read();
            if (const char* v = std::strstr(line, "INH:")) record.InstHeight = ModelNumber(v + 4);
        }
        const char* ppt = std::strstr(line, "PPT:");
        if (ppt == nullptr) continue;
        const std::size_t column = static_cast<std::size_t>(ppt - line) + 4;
        reader.Read();
        ModelName(record.PtName, line, column);
        reader.Read();
        if (const char* v = std::strstr(line, "PPC:")) {
            const std::size_t n = std::strlen(v + 4);
            if (n <= 3) ModelText(record.PtCode, v + 4);
            else if (n <= 99) ModelText(record.PtCodeLong, v + 4);
        }
        reader.Read();
        if (const char* v = std::strstr(line, "PPH:")) record.TargetHeight = ModelNumber(v + 4);
        reader.Read();
        if (const char* v = std::strstr(line, "RTH:")) record.HorizAngle = ModelNumber(v + 4);
        reader.Read();
        if (const char* v = std::strstr(line, "RTV:")) record.ZenithAngle = ModelNumber(v + 4);
        reader.Read();
        if (const char* v = std::strstr(line, "RTD:")) record.SlopeDist = ModelNumber(v + 4);
        const double slope = record.SlopeDist;
        const double zenith = record.ZenithAngle * kModelRadPerGon;
        record.HorizDist = slope * std::sin(zenith);
        record.VertDist = slope * std::cos(zenith);
        records.push_back(record);
    }
    return records;
}

// ---- Random downloads -----------------------------------------------------

// Splits a CR LF download into its lines, without their line ends.
std::vector<std::string> Lines(const std::string& download)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = download.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(download.substr(start, end - start));
    return lines;
}

const char* const kTags[] = {"STA:", "STC:", "INH:", "PPT:", "PPC:", "PPH:", "RTH:", "RTV:", "RTD:"};
constexpr std::size_t kTagCount = sizeof kTags / sizeof kTags[0];
// Kinds of change made to a line of a perturbed download.
constexpr std::uint64_t kChangeKinds = 9;

// Changes one line the way transfers and hand edits do.
void Perturb(std::vector<std::string>& lines, std::size_t at, RandomSource& random, bool hostile)
{
    std::string& line = lines[at];
    switch (random.Next(kChangeKinds)) {
    case 0: lines.erase(lines.begin() + static_cast<long>(at)); break;
    case 1: lines.insert(lines.begin() + static_cast<long>(at), line); break;
    case 2: line = ""; break;
    case 3: line = kTags[random.Next(kTagCount)] + std::string("x") + line; break;
    case 4: line.insert(0, random.Below(6), ' '); break;
    case 5: line += std::string(random.Below(260), 'A' + static_cast<char>(random.Next(26))); break;
    case 6: line = kTags[random.Next(kTagCount)] + std::to_string(random.Next(1000)) + "e" +
                   std::to_string(random.Next(700)); break;
    case 7:
        if (hostile) line.insert(random.Below(line.size() + 1), 1, '\0');
        break;
    default:
        if (!line.empty()) line[random.Below(line.size())] = random.NextByte();
        break;
    }
}

std::string Join(const std::vector<std::string>& lines, const char* lineEnd)
{
    std::string text;
    for (const std::string& line : lines) text += line + lineEnd;
    return text;
}

struct ModelCase {
    const char* kind;
    int changesPer100Lines;
    const char* lineEnd;
    bool hostile;
};

const ModelCase kModelCases[] = {
    {"clean", 0, "\r\n", false},
    {"perturbed", 5, "\r\n", false},
    {"lf line ends", 2, "\n", false},
    {"hostile", 20, "\r\n", true},
};

// Downloads generated for each kind, and points in each.
constexpr int kDownloadsPerKind = 60;
constexpr long kPointsPerDownload = 40;

TEST(ImportModel, RandomDownloadsAgreeWithTheModelByteForByte)
{
    RandomSource random(2026);
    for (const ModelCase& c : kModelCases) {
        for (int n = 0; n < kDownloadsPerKind; ++n) {
            std::vector<std::string> lines =
                Lines(GeneratedDownload(kPointsPerDownload, 1 + static_cast<long>(random.Next(8))));
            const std::size_t changes = lines.size() * static_cast<std::size_t>(c.changesPer100Lines) / 100;
            for (std::size_t i = 0; i < changes && !lines.empty(); ++i)
                Perturb(lines, random.Below(lines.size()), random, c.hostile);
            std::string download = Join(lines, c.lineEnd);
            if (random.Next(4) == 0 && !download.empty()) download.pop_back();  // no final line end

            const bool bounded = random.Next(3) == 0;
            const auto limit = static_cast<std::uint32_t>(random.Next(lines.size() + 2));
            const std::vector<ImpPolData> want = ModelImport(download, bounded, limit);
            const ImportResult got = ImportText(download, bounded, limit);
            ASSERT_EQ(got.records.size(), want.size()) << c.kind << " download " << n;
            for (std::size_t r = 0; r < want.size(); ++r)
                ASSERT_EQ(std::memcmp(&got.records[r], &want[r], sizeof(ImpPolData)), 0)
                    << c.kind << " download " << n << ", record " << r;
        }
    }
}

// The benchmarks' download, 100,000 point blocks of 100 to a station, read
// through a file stream as the host hands it over: its buffer's refills cut
// lines at every few kilobytes, and every record must still be the model's.
TEST(ImportModel, TheBenchmarksDownloadThroughAFileAgreesByteForByte)
{
    constexpr long kPoints = 100000;
    constexpr long kPointsPerStation = 100;
    const std::string path = testing::TempDir() + "r326_import_model_download.txt";
    ASSERT_GT(WriteDownload(path, kPoints, kPointsPerStation), 0u);
    const std::vector<ImpPolData> want =
        ModelImport(GeneratedDownload(kPoints, kPointsPerStation), false, 0);
    TRecordGrid grid;
    {
        std::ifstream stream(path, std::ios::binary);
        InsertRecsFromTxt(1, grid, stream, std::string(), false);
    }
    std::remove(path.c_str());
    ASSERT_EQ(grid.Rows().size(), static_cast<std::size_t>(kPoints));
    ASSERT_EQ(want.size(), static_cast<std::size_t>(kPoints));
    for (std::size_t r = 0; r < want.size(); ++r)
        ASSERT_EQ(std::memcmp(&grid.Rows()[r], &want[r], sizeof(ImpPolData)), 0) << "record " << r;
}

}  // namespace

}  // namespace r326
