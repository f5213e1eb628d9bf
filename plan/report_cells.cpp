/*
 * Formats numbers and text for the report's tables and sentences, giving values that are unknown
 * or not finite a form of their own.
 */
#include "plan/report_cells.h"

#include <cmath>

#include "text/text_encoding.h"

namespace r326 {

std::string Grouped(std::size_t count)
{
    const std::string digits = std::to_string(count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: 1234567 gets commas with six and three left, giving
        // 1,234,567. The test on i prevents a leading comma in 123456.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

void NumberCell(MarkupWriter& html, bool known, double value, int decimals)
{
    html.Start("td");
    if (known && std::isfinite(value)) {
        html.Attribute("class", "n");
        std::string text;
        AppendFixed(text, value, decimals);
        html.Text(text);
    } else {
        // The cell stays empty but present, so later columns keep their place.
        html.Attribute("class", "n unknown");
    }
    html.End();
}

void TextCell(MarkupWriter& html, const std::string& utf8) { html.Element("td", utf8); }

void HeaderRow(MarkupWriter& html, const std::vector<const char*>& names)
{
    html.Start("thead");
    html.Start("tr");
    for (const char* name : names) html.Element("th", name);
    html.End();
    html.End();
    html.Newline();
}

std::string Fixed(double value, int decimals)
{
    std::string text;
    if (std::isfinite(value)) AppendFixed(text, value, decimals);
    else text = "-";
    return text;
}

}  // namespace r326
