/*
 * Appends markup to the caller's string while a stack of open tag names supplies the end tags.
 * Start leaves its tag without the closing ">", so that attributes can follow; the next content,
 * child or line end adds it through CloseStartTag. If End comes first, the element is empty and
 * the dialect decides how it is closed.
 */
#include "plan/markup_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "text/text_encoding.h"

namespace r326 {

namespace {

// U+FFFD, the replacement character, in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// HTML's void elements: they take no end tag.
constexpr std::string_view kVoidElements[] = {"area", "base", "br", "col", "embed", "hr", "img",
                                              "input", "link", "meta", "source", "track", "wbr"};

bool IsVoidElement(std::string_view tag)
{
    for (const std::string_view element : kVoidElements)
        if (element == tag) return true;
    return false;
}

// Characters XML 1.0 does not allow even as references.
bool IsForbidden(std::uint32_t code)
{
    const bool control = code < 0x20 && code != '\t' && code != '\n' && code != '\r';
    return control || code == 0xFFFE || code == 0xFFFF;
}

}  // namespace

void AppendMarkupText(std::string& out, std::string_view text, bool quotes)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::uint32_t code = 0;
        const std::size_t length = Utf8Sequence(text, at, code);
        // Length 0 means no valid sequence starts here. Only one byte is consumed as Latin-1, so a
        // valid sequence right after it is still recognised.
        if (length == 0) {
            AppendLatin1AsUtf8(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (IsForbidden(code)) {
            out += kReplacement;
        } else if (code == '&') {
            out += "&amp;";
        } else if (code == '<') {
            out += "&lt;";
        } else if (code == '>') {
            out += "&gt;";
        } else if (code == '"' && quotes) {
            out += "&quot;";
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
}

void AppendFixed(std::string& out, double value, int decimals)
{
    // Room for any double written with up to 9 decimals.
    constexpr std::size_t kRoom = 330;
    // to_chars would write "inf" or "nan", which a numeric attribute cannot hold.
    if (!std::isfinite(value)) {
        out += '0';
        return;
    }
    char text[kRoom];
    const std::to_chars_result result =
        std::to_chars(text, text + kRoom, value, std::chars_format::fixed, decimals);
    // to_chars adds no terminating zero, so the length comes from result.ptr. With 2 decimals,
    // -0.004 is written as "-0.00" and shortened to "0.00", while -0.01 keeps its sign.
    std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
    // A value that rounds to zero is written without its sign.
    if (written.front() == '-' && written.find_first_not_of("-0.") == std::string_view::npos)
        written.remove_prefix(1);
    out.append(written);
}

void MarkupWriter::CloseStartTag()
{
    if (!startTagOpen_) return;
    out_ += '>';
    startTagOpen_ = false;
}

void MarkupWriter::Start(std::string_view tag)
{
    CloseStartTag();
    out_ += '<';
    out_.append(tag);
    open_.emplace_back(tag);
    startTagOpen_ = true;
}

void MarkupWriter::Attribute(std::string_view name, std::string_view value)
{
    out_ += ' ';
    out_.append(name);
    out_ += "=\"";
    AppendMarkupText(out_, value, true);
    out_ += '"';
}

void MarkupWriter::Attribute(std::string_view name, double value)
{
    Attribute(name, value, kCoordinateDecimals);
}

void MarkupWriter::Attribute(std::string_view name, double value, int decimals)
{
    out_ += ' ';
    out_.append(name);
    out_ += "=\"";
    AppendFixed(out_, value, decimals);
    out_ += '"';
}

void MarkupWriter::Text(std::string_view text)
{
    CloseStartTag();
    AppendMarkupText(out_, text, false);
}

void MarkupWriter::Raw(std::string_view markup)
{
    CloseStartTag();
    out_.append(markup);
}

void MarkupWriter::End()
{
    // Copied, because pop_back destroys the stored name that the end tag still needs.
    const std::string tag = open_.back();
    open_.pop_back();
    if (startTagOpen_) {
        startTagOpen_ = false;
        if (dialect_ == MarkupDialect::Xml) {
            out_ += "/>";
            return;
        }
        out_ += '>';
        // Reached only while the start tag is open, so a void element must be ended before any
        // Text or Newline; after those it would get an end tag.
        if (IsVoidElement(tag)) return;
    }
    out_ += "</";
    out_ += tag;
    out_ += '>';
}

void MarkupWriter::Element(std::string_view tag, std::string_view text)
{
    Start(tag);
    Text(text);
    End();
}

void MarkupWriter::Newline()
{
    CloseStartTag();
    out_ += '\n';
}

}  // namespace r326
