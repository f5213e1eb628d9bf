/*
 * Writes the plan view's basic SVG elements and the texts that go into them. The text functions
 * return strings and touch no writer; the element functions send one element each to the caller's
 * writer, which holds all the state. CharCount and Shortened work on UTF-8 characters, not bytes.
 */
#include "plan/svg_elements.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "text/shortest_number.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// The legend's and the tooltips' name of the empty code.
constexpr const char* kNoCodeText = "(no code)";

}  // namespace

std::size_t CharCount(const std::string& utf8)
{
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        // Continuation bytes have the form 10xxxxxx, so a two-byte character such as C3 A9 counts
        // once.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Shortened(const std::string& utf8, std::size_t count)
{
    if (CharCount(utf8) <= count) return utf8;
    std::size_t chars = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80) {
            // Stops at the first byte of character number `count`, so no sequence is split:
            // "Station" at count 5 becomes "Stat" and the ellipsis.
            if (chars == count - 1) break;
            ++chars;
        }
        ++at;
    }
    return utf8.substr(0, at) + "\xE2\x80\xA6";
}

std::string ShortestText(double value)
{
    char text[kShortestNumberSize];
    return std::string(text, WriteShortestNumber(text, value));
}

std::string Grouped(double value)
{
    std::string digits;
    AppendFixed(digits, value, 0);
    std::string out;
    // Length of the leading group, 1 to 3: seven digits give 1, with commas before digits 1 and 4
    // counted from 0, as in 1,234,567.
    const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i >= first && (i - first) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

int RoundDecimals(double interval)
{
    if (interval >= 1.0) return 0;
    // 0.05 gives 1.3, so 2 decimals. The small slack keeps a logarithm rounded just above a whole
    // number, as 0.01 might give, from adding a decimal.
    return static_cast<int>(std::ceil(-std::log10(interval) - 1e-9));
}

std::string LengthText(double length, const std::string& unit)
{
    std::string text;
    AppendFixed(text, length, RoundDecimals(length));
    return text + " " + unit;
}

std::string CodeText(const std::string& code)
{
    return code.empty() ? std::string(kNoCodeText) : Latin1AsUtf8(code);
}

void WriteText(MarkupWriter& svg, double x, double y, double size, const std::string& text,
               const char* anchor)
{
    svg.Start("text");
    svg.Attribute("x", x);
    svg.Attribute("y", y);
    svg.Attribute("font-size", size, 1);
    // "start" is SVG's default, so the attribute would add nothing.
    if (std::string_view(anchor) != "start") svg.Attribute("text-anchor", anchor);
    svg.Text(text);
    svg.End();
    svg.Newline();
}

void WriteLine(MarkupWriter& svg, double x1, double y1, double x2, double y2)
{
    svg.Start("line");
    svg.Attribute("x1", x1);
    svg.Attribute("y1", y1);
    svg.Attribute("x2", x2);
    svg.Attribute("y2", y2);
    svg.End();
    svg.Newline();
}

void WriteRect(MarkupWriter& svg, double x, double y, double width, double height,
               const char* fill, const char* stroke)
{
    svg.Start("rect");
    svg.Attribute("x", x);
    svg.Attribute("y", y);
    svg.Attribute("width", width);
    svg.Attribute("height", height);
    svg.Attribute("fill", fill);
    if (stroke != nullptr) svg.Attribute("stroke", stroke);
    svg.End();
    svg.Newline();
}

void WriteSymbol(MarkupWriter& svg, const CodeStyle& style, double x, double y)
{
    svg.Start("use");
    // The picture must define the symbol under this id: symbol 3 is looked up as "#m3".
    svg.Attribute("href", "#m" + std::to_string(style.symbol));
    svg.Attribute("x", x);
    svg.Attribute("y", y);
    svg.Attribute("fill", StyleColour(style));
}

}  // namespace r326
