#pragma once
// A small writer of XML and HTML text: elements opened and closed in order,
// attributes and character data escaped, numbers in a fixed format. The
// plan view (SVG) and the report page (HTML) are written with it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace r326 {

// How an element without content is closed: XML writes <x/>; HTML writes
// <x></x>, except for its void elements (meta, br, ...), which get <x>.
enum class MarkupDialect { Xml, Html };

// Appends `text` to `out` as well-formed character data: valid UTF-8 passes
// unchanged, any other byte is taken as the Latin-1 character of that code,
// and a control character that XML does not allow (below 0x20, other than
// tab, LF and CR) becomes U+FFFD. Escapes & < > and, when `quotes`, ".
void AppendMarkupText(std::string& out, std::string_view text, bool quotes);

// Appends `value` with exactly `decimals` decimals (0 to 9), a point as the
// separator whatever the locale, and no sign on a zero; "0" for a value that
// is not finite.
void AppendFixed(std::string& out, double value, int decimals);

// Writes elements into `out`. Start opens an element; Attribute may follow
// until the first Text, Raw or child; End closes the innermost open one
// (there must be one).
// The writer appends only: the caller owns the string.
class MarkupWriter {
public:
    MarkupWriter(std::string& out, MarkupDialect dialect) : out_(out), dialect_(dialect) {}

    void Start(std::string_view tag);
    // An attribute of the element just started; `value` is UTF-8 text.
    void Attribute(std::string_view name, std::string_view value);
    // An attribute holding a number with kCoordinateDecimals decimals.
    void Attribute(std::string_view name, double value);
    void Attribute(std::string_view name, double value, int decimals);
    void Text(std::string_view text);
    // Text that is already markup (a style sheet, an embedded picture):
    // appended as it is.
    void Raw(std::string_view markup);
    void End();
    // An element holding only `text`.
    void Element(std::string_view tag, std::string_view text);
    // A line end between elements, to keep the file readable in an editor.
    void Newline();

    // Decimals of the coordinates the writer puts in attributes: 0.01 px.
    static constexpr int kCoordinateDecimals = 2;

private:
    void CloseStartTag();

    std::string& out_;
    MarkupDialect dialect_;
    std::vector<std::string> open_;
    bool startTagOpen_ = false;
};

}  // namespace r326
