#include "plan/code_style.h"

#include <array>
#include <cstdint>

#include "plan/markup_writer.h"

namespace r326 {

namespace {

// The Okabe–Ito colours without their yellow, and a brown: told apart by
// people with the common colour-vision deficiencies, all dark enough on white.
constexpr std::string_view kColours[kColourCount] = {"#0072b2", "#d55e00", "#009e73", "#cc79a7",
                                                     "#e69f00", "#56b4e9", "#000000", "#8c510a"};

// ACI 7, white on a CAD screen and black on paper, is black on the sheet.
constexpr int kAciWhiteOrBlack = 7;
constexpr std::uint32_t kBlack = 0x000000;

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

// What the codes assigned so far hold: every pair, and the colours and
// symbols of the current runs (a run starts over once it holds them all).
class StyleRounds {
public:
    // The style for a code that prefers `preferred`, taken; the code list's
    // `listed` fixes its symbol, its colour or both.
    CodeStyle Take(CodeStyle preferred, const ListedStyle& listed)
    {
        if (listed.symbol != kNoCodeSymbol) preferred.symbol = listed.symbol;
        if (!listed.fill.empty()) return TakeSymbolFor(preferred, listed);
        if (listed.symbol != kNoCodeSymbol) return TakeColourFor(preferred);
        return Take(preferred);
    }

    // The style for a code that prefers `preferred`, taken.
    CodeStyle Take(CodeStyle preferred)
    {
        StartNewRuns();
        CodeStyle style = preferred;
        if (pairsTaken_ < kStyleCount) {
            // A colour and a symbol new to their runs, else a colour new to
            // its run, else any free pair, each searched from the preferred.
            if (!Find(preferred, true, true, style) && !Find(preferred, true, false, style))
                Find(preferred, false, false, style);
        }
        Mark(style);
        return style;
    }

private:
    void StartNewRuns()
    {
        if (coloursInRun_ == kColourCount) {
            colourInRun_.fill(false);
            coloursInRun_ = 0;
        }
        if (symbolsInRun_ == kSymbolCount) {
            symbolInRun_.fill(false);
            symbolsInRun_ = 0;
        }
    }

    // A listed colour: the symbol fixed, or one new to its run from the
    // preferred; no palette colour is taken.
    CodeStyle TakeSymbolFor(CodeStyle preferred, const ListedStyle& listed)
    {
        StartNewRuns();
        CodeStyle style = preferred;
        style.fill = listed.fill;
        if (listed.symbol == kNoCodeSymbol)
            for (int s = 0; s < kSymbolCount; ++s) {
                const int symbol = (preferred.symbol + s) % kSymbolCount;
                if (symbolInRun_[static_cast<std::size_t>(symbol)]) continue;
                style.symbol = symbol;
                break;
            }
        if (!symbolInRun_[static_cast<std::size_t>(style.symbol)]) ++symbolsInRun_;
        symbolInRun_[static_cast<std::size_t>(style.symbol)] = true;
        return style;
    }

    // A listed symbol: a colour new to its run, else any free pair with
    // the symbol, each searched from the preferred.
    CodeStyle TakeColourFor(CodeStyle preferred)
    {
        StartNewRuns();
        CodeStyle style = preferred;
        for (const bool newColour : {true, false}) {
            bool found = false;
            for (int c = 0; c < kColourCount && !found; ++c) {
                const int colour = (preferred.colour + c) % kColourCount;
                if (newColour && colourInRun_[static_cast<std::size_t>(colour)]) continue;
                if (PairTaken(colour, preferred.symbol)) continue;
                style.colour = colour;
                found = true;
            }
            if (found) break;
        }
        Mark(style);
        return style;
    }

    bool PairTaken(int colour, int symbol) const
    {
        return pairTaken_[static_cast<std::size_t>(symbol * kColourCount + colour)];
    }

    bool Find(CodeStyle preferred, bool newColour, bool newSymbol, CodeStyle& found) const
    {
        for (int c = 0; c < kColourCount; ++c) {
            const int colour = (preferred.colour + c) % kColourCount;
            if (newColour && colourInRun_[static_cast<std::size_t>(colour)]) continue;
            for (int s = 0; s < kSymbolCount; ++s) {
                const int symbol = (preferred.symbol + s) % kSymbolCount;
                if (newSymbol && symbolInRun_[static_cast<std::size_t>(symbol)]) continue;
                if (PairTaken(colour, symbol)) continue;
                found = {symbol, colour, {}};
                return true;
            }
        }
        return false;
    }

    void Mark(CodeStyle style)
    {
        const auto pair = static_cast<std::size_t>(style.symbol * kColourCount + style.colour);
        if (!pairTaken_[pair]) ++pairsTaken_;
        pairTaken_[pair] = true;
        if (!colourInRun_[static_cast<std::size_t>(style.colour)]) ++coloursInRun_;
        colourInRun_[static_cast<std::size_t>(style.colour)] = true;
        if (!symbolInRun_[static_cast<std::size_t>(style.symbol)]) ++symbolsInRun_;
        symbolInRun_[static_cast<std::size_t>(style.symbol)] = true;
    }

    std::array<bool, kStyleCount> pairTaken_{};
    std::array<bool, kColourCount> colourInRun_{};
    std::array<bool, kSymbolCount> symbolInRun_{};
    int pairsTaken_ = 0;
    int coloursInRun_ = 0;
    int symbolsInRun_ = 0;
};

}  // namespace

CodeStyle PreferredStyle(std::string_view code)
{
    std::uint32_t hash = kFnvOffset;
    for (const char c : code) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
    const auto colours = static_cast<std::uint32_t>(kColourCount);
    return {static_cast<int>(hash / colours % static_cast<std::uint32_t>(kSymbolCount)),
            static_cast<int>(hash % colours), {}};
}

ListedStyle ListedStyleOf(const CodeEntry* entry)
{
    ListedStyle style;
    if (entry == nullptr) return style;
    style.symbol = entry->symbol;
    if (entry->colour.aci != 0)
        style.fill = RgbText(entry->colour.aci == kAciWhiteOrBlack ? kBlack : entry->colour.rgb);
    return style;
}

std::vector<CodeStyle> AssignCodeStyles(const std::vector<std::string>& codes,
                                        const std::vector<ListedStyle>& listed)
{
    StyleRounds rounds;
    std::vector<CodeStyle> styles(codes.size());
    // The symbols the list fixes are taken first, so that no code the list
    // leaves open takes one of them while another is free.
    auto fixed = [&listed](std::size_t i) {
        return i < listed.size() && listed[i].symbol != kNoCodeSymbol;
    };
    for (const bool first : {true, false})
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (fixed(i) != first) continue;
            styles[i] = i < listed.size() ? rounds.Take(PreferredStyle(codes[i]), listed[i])
                                          : rounds.Take(PreferredStyle(codes[i]));
        }
    return styles;
}

std::string_view CodeColour(int colour)
{
    return kColours[static_cast<std::size_t>(colour) % kColourCount];
}

std::string_view StyleColour(const CodeStyle& style)
{
    return style.fill.empty() ? CodeColour(style.colour) : std::string_view(style.fill);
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
