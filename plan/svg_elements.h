#pragma once
// The small pieces every part of the plan view writes with: its fonts and
// text sizes, texts shortened to a number of characters, numbers as text,
// and the text, line, rectangle and code symbol elements.

#include <cstddef>
#include <string>

#include "plan/code_style.h"
#include "plan/markup_writer.h"

namespace r326 {

// Labels are monospace, so their width is known; other texts are not.
inline constexpr const char* kLabelFont = "DejaVu Sans Mono, Liberation Mono, monospace";
inline constexpr const char* kTextFont = "DejaVu Sans, Liberation Sans, Arial, sans-serif";

// Text sizes in picture units: the title above the plot, the panel's
// texts, and its smaller lines (counts, title block).
inline constexpr double kTitleSize = 18.0;
inline constexpr double kPanelTextSize = 12.0;
inline constexpr double kSmallTextSize = 10.5;

// The characters of `utf8`: its bytes that do not continue a sequence.
std::size_t CharCount(const std::string& utf8);

// The first `count` characters of `utf8` (count at least 1), the last an
// ellipsis when it is cut; `utf8` itself when it is no longer.
std::string Shortened(const std::string& utf8, std::size_t count);

// The shortest exact text of a finite `value`.
std::string ShortestText(double value);

// A whole number with thousands separators: 1,000,000.
std::string Grouped(double value);

// Decimals that show every multiple of a round length `interval`
// (1, 2 or 5 × 10^k): none from 1 up.
int RoundDecimals(double interval);

// A round length (1, 2 or 5 × 10^k) with its unit, without an exponent.
std::string LengthText(double length, const std::string& unit);

// A code as the legend and the tooltips name it (UTF-8); "(no code)" for
// the empty one.
std::string CodeText(const std::string& code);

// A text element at x, y (its baseline) of `size`; `anchor` is the SVG
// text-anchor ("start", "middle" or "end").
void WriteText(MarkupWriter& svg, double x, double y, double size, const std::string& text,
               const char* anchor = "start");

// A line element from x1, y1 to x2, y2, styled by its group.
void WriteLine(MarkupWriter& svg, double x1, double y1, double x2, double y2);

// A rectangle element; `stroke` nullptr for none.
void WriteRect(MarkupWriter& svg, double x, double y, double width, double height,
               const char* fill, const char* stroke);

// Opens a use element of the symbol of `style` centred at x, y, filled in
// its colour; the caller adds attributes and ends it.
void WriteSymbol(MarkupWriter& svg, const CodeStyle& style, double x, double y);

}  // namespace r326
