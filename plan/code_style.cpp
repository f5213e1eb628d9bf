#include "plan/code_style.h"

#include <cstdint>

#include "plan/markup_writer.h"

namespace r326 {

namespace {

// The Okabe–Ito colours without their yellow, and a brown: told apart by
// people with the common colour-vision deficiencies, all dark enough on white.
constexpr std::string_view kColours[kColourCount] = {"#0072b2", "#d55e00", "#009e73", "#cc79a7",
                                                     "#e69f00", "#56b4e9", "#000000", "#8c510a"};

constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

// The circle's radius; the polygons below are about as large.
constexpr double kCircleRadius = 4.0;

struct Vertex {
    double x;
    double y;
};

constexpr Vertex kSquare[] = {{-3.5, -3.5}, {3.5, -3.5}, {3.5, 3.5}, {-3.5, 3.5}};
constexpr Vertex kDiamond[] = {{0.0, -4.6}, {4.6, 0.0}, {0.0, 4.6}, {-4.6, 0.0}};
constexpr Vertex kPlus[] = {{-1.3, -4.8}, {1.3, -4.8}, {1.3, -1.3}, {4.8, -1.3},
                            {4.8, 1.3},   {1.3, 1.3},  {1.3, 4.8},  {-1.3, 4.8},
                            {-1.3, 1.3},  {-4.8, 1.3}, {-4.8, -1.3}, {-1.3, -1.3}};
constexpr Vertex kTriangleDown[] = {{-4.6, -3.2}, {4.6, -3.2}, {0.0, 4.8}};
// The plus turned by 45 degrees.
constexpr Vertex kCross[] = {{2.47, -4.31}, {4.31, -2.47}, {1.84, 0.0},  {4.31, 2.47},
                             {2.47, 4.31},  {0.0, 1.84},   {-2.47, 4.31}, {-4.31, 2.47},
                             {-1.84, 0.0},  {-4.31, -2.47}, {-2.47, -4.31}, {0.0, -1.84}};

template <std::size_t N>
void AppendPolygon(std::string& path, const Vertex (&vertices)[N], double x, double y)
{
    for (std::size_t i = 0; i < N; ++i) {
        path += i == 0 ? 'M' : 'L';
        AppendFixed(path, x + vertices[i].x, MarkupWriter::kCoordinateDecimals);
        path += ',';
        AppendFixed(path, y + vertices[i].y, MarkupWriter::kCoordinateDecimals);
    }
    path += 'Z';
}

void AppendCircle(std::string& path, double x, double y)
{
    path += 'M';
    AppendFixed(path, x - kCircleRadius, MarkupWriter::kCoordinateDecimals);
    path += ',';
    AppendFixed(path, y, MarkupWriter::kCoordinateDecimals);
    path += "a4,4 0 1,0 8,0a4,4 0 1,0 -8,0Z";
}

}  // namespace

int PreferredStyle(std::string_view code)
{
    std::uint32_t hash = kFnvOffset;
    for (const char c : code) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
    return static_cast<int>(hash % static_cast<std::uint32_t>(kStyleCount));
}

std::vector<CodeStyle> AssignCodeStyles(const std::vector<std::string>& codes)
{
    std::vector<bool> taken(kStyleCount, false);
    std::size_t takenCount = 0;
    std::vector<CodeStyle> styles;
    styles.reserve(codes.size());
    for (const std::string& code : codes) {
        int style = PreferredStyle(code);
        if (takenCount < static_cast<std::size_t>(kStyleCount)) {
            while (taken[static_cast<std::size_t>(style)]) style = (style + 1) % kStyleCount;
            taken[static_cast<std::size_t>(style)] = true;
            ++takenCount;
        }
        // Neighbouring styles differ in colour first.
        styles.push_back({style / kColourCount, style % kColourCount});
    }
    return styles;
}

std::string_view CodeColour(int colour)
{
    return kColours[static_cast<std::size_t>(colour) % kColourCount];
}

void AppendSymbolPath(std::string& path, int symbol, double x, double y)
{
    switch (symbol % kSymbolCount) {
    case 0: AppendCircle(path, x, y); break;
    case 1: AppendPolygon(path, kSquare, x, y); break;
    case 2: AppendPolygon(path, kDiamond, x, y); break;
    case 3: AppendPolygon(path, kPlus, x, y); break;
    case 4: AppendPolygon(path, kTriangleDown, x, y); break;
    default: AppendPolygon(path, kCross, x, y); break;
    }
}

}  // namespace r326
