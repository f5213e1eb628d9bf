/*
 * Turns the text of a colour field into an ACI index paired with an RGB value, using one constant
 * table in both directions. ParseListedColour trims the field and tries its forms in turn:
 * hexadecimal, name, number. The hexadecimal form keeps its own RGB and searches the table for an
 * index, while names and numbers start from the index and look the RGB up. All the data here is
 * constant, so the functions can be called in any order.
 */
#include "survey/code_colour.h"

#include <cctype>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <system_error>

#include "survey/csv_file.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

// The standard ACI table, 0xRRGGBB by index: 1 to 9 the named colours, 10
// to 249 24 hues 15 degrees apart in ten shades each (full and pale, at
// five brightnesses), 250 to 255 greys.
constexpr std::uint32_t kAciTable[256] = {
    0x000000, 0xff0000, 0xffff00, 0x00ff00, 0x00ffff, 0x0000ff, 0xff00ff, 0xffffff,
    0x808080, 0xc0c0c0, 0xff0000, 0xff7f7f, 0xa50000, 0xa55252, 0x7f0000, 0x7f3f3f,
    0x4c0000, 0x4c2626, 0x260000, 0x261313, 0xff3f00, 0xff9f7f, 0xa52900, 0xa56752,
    0x7f1f00, 0x7f4f3f, 0x4c1300, 0x4c2f26, 0x260900, 0x261713, 0xff7f00, 0xffbf7f,
    0xa55200, 0xa57c52, 0x7f3f00, 0x7f5f3f, 0x4c2600, 0x4c3926, 0x261300, 0x261c13,
    0xffbf00, 0xffdf7f, 0xa57c00, 0xa59152, 0x7f5f00, 0x7f6f3f, 0x4c3900, 0x4c4226,
    0x261c00, 0x262113, 0xffff00, 0xffff7f, 0xa5a500, 0xa5a552, 0x7f7f00, 0x7f7f3f,
    0x4c4c00, 0x4c4c26, 0x262600, 0x262613, 0xbfff00, 0xdfff7f, 0x7ca500, 0x91a552,
    0x5f7f00, 0x6f7f3f, 0x394c00, 0x424c26, 0x1c2600, 0x212613, 0x7fff00, 0xbfff7f,
    0x52a500, 0x7ca552, 0x3f7f00, 0x5f7f3f, 0x264c00, 0x394c26, 0x132600, 0x1c2613,
    0x3fff00, 0x9fff7f, 0x29a500, 0x67a552, 0x1f7f00, 0x4f7f3f, 0x134c00, 0x2f4c26,
    0x092600, 0x172613, 0x00ff00, 0x7fff7f, 0x00a500, 0x52a552, 0x007f00, 0x3f7f3f,
    0x004c00, 0x264c26, 0x002600, 0x132613, 0x00ff3f, 0x7fff9f, 0x00a529, 0x52a567,
    0x007f1f, 0x3f7f4f, 0x004c13, 0x264c2f, 0x002609, 0x132618, 0x00ff7f, 0x7fffbf,
    0x00a552, 0x52a57c, 0x007f3f, 0x3f7f5f, 0x004c26, 0x264c39, 0x002613, 0x13261c,
    0x00ffbf, 0x7fffdf, 0x00a57c, 0x52a591, 0x007f5f, 0x3f7f6f, 0x004c39, 0x264c42,
    0x00261c, 0x132621, 0x00ffff, 0x7fffff, 0x00a5a5, 0x52a5a5, 0x007f7f, 0x3f7f7f,
    0x004c4c, 0x264c4c, 0x002626, 0x132626, 0x00bfff, 0x7fdfff, 0x007ca5, 0x5291a5,
    0x005f7f, 0x3f6f7f, 0x00394c, 0x26424c, 0x001c26, 0x132126, 0x007fff, 0x7fbfff,
    0x0052a5, 0x527ca5, 0x003f7f, 0x3f5f7f, 0x00264c, 0x26394c, 0x001326, 0x131c26,
    0x003fff, 0x7f9fff, 0x0029a5, 0x5267a5, 0x001f7f, 0x3f4f7f, 0x00134c, 0x262f4c,
    0x000926, 0x131826, 0x0000ff, 0x7f7fff, 0x0000a5, 0x5252a5, 0x00007f, 0x3f3f7f,
    0x00004c, 0x26264c, 0x000026, 0x131326, 0x3f00ff, 0x9f7fff, 0x2900a5, 0x6752a5,
    0x1f007f, 0x4f3f7f, 0x13004c, 0x2f264c, 0x090026, 0x181326, 0x7f00ff, 0xbf7fff,
    0x5200a5, 0x7c52a5, 0x3f007f, 0x5f3f7f, 0x26004c, 0x39264c, 0x130026, 0x1c1326,
    0xbf00ff, 0xdf7fff, 0x7c00a5, 0x9152a5, 0x5f007f, 0x6f3f7f, 0x39004c, 0x42264c,
    0x1c0026, 0x211326, 0xff00ff, 0xff7fff, 0xa500a5, 0xa552a5, 0x7f007f, 0x7f3f7f,
    0x4c004c, 0x4c264c, 0x260026, 0x261326, 0xff00bf, 0xff7fdf, 0xa5007c, 0xa55291,
    0x7f005f, 0x7f3f6f, 0x4c0039, 0x4c2642, 0x26001c, 0x261321, 0xff007f, 0xff7fbf,
    0xa50052, 0xa5527c, 0x7f003f, 0x7f3f5f, 0x4c0026, 0x4c2639, 0x260013, 0x26131c,
    0xff003f, 0xff7f9f, 0xa50029, 0xa55267, 0x7f001f, 0x7f3f4f, 0x4c0013, 0x4c262f,
    0x260009, 0x261318, 0x333333, 0x505050, 0x696969, 0x828282, 0xbebebe, 0xffffff,
};

// The names the list may give instead of a number, with their index.
struct NamedColour {
    // Must be in lower case, because SameName folds only the case of the text it compares with it.
    const char* name;
    int aci;
};
// White and black share index 7, so both get the same table colour, 0xffffff; nothing in the
// result tells which name was written.
constexpr NamedColour kNamedColours[] = {
    {"red", 1},  {"yellow", 2}, {"green", 3}, {"cyan", 4}, {"blue", 5},
    {"magenta", 6}, {"white", 7}, {"black", 7}, {"grey", 8}, {"gray", 8},
};

// "#rrggbb": a hash and six hexadecimal digits.
constexpr std::size_t kRgbTextLength = 7;
constexpr int kHexBase = 16;
// Bits of 0xRRGGBB: red from bit 16, green from 8, blue from 0; 8 bits a
// channel, 4 a hexadecimal digit.
constexpr int kRgbBits = 24;
constexpr int kChannelShifts[] = {16, 8, 0};
constexpr std::uint32_t kChannelMask = 0xffu;
constexpr int kHexDigitBits = 4;
constexpr std::uint32_t kHexDigitMask = 0xfu;

// Completes the failure message of ParseListedColour after "is not", so it has to read as the end
// of that sentence.
constexpr const char kColourForms[] =
    "an ACI colour number 1 to 255, a colour name (red, yellow, green, cyan, blue, magenta, "
    "white, black, grey) or #rrggbb";

// Folds the case of `text` only. Both strings must end at the same place, so neither "re" nor
// "redd" matches "red".
bool SameName(const std::string& text, const char* name)
{
    std::size_t i = 0;
    for (; i < text.size() && name[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != name[i]) return false;
    return i == text.size() && name[i] == '\0';
}

// One channel as 0 to 255: for 0xff7f00 and shift 8 it gives 0x7f, 127. The result is signed so
// that NearestAci can subtract two channels and get a negative difference.
int Channel(std::uint32_t rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & kChannelMask);
}

}  // namespace

// Index 0 is inside the table and its entry is 0 too, so a result of 0 does not by itself mean
// that the index was out of range.
std::uint32_t AciRgb(int aci)
{
    if (aci < 0 || aci >= static_cast<int>(std::size(kAciTable))) return 0;
    return kAciTable[aci];
}

// Compares `rgb` with every entry from 1 to 255, leaving out entry 0. Bits above the 24 colour
// bits have no effect, since Channel masks them off. The largest possible distance is 3 * 255 *
// 255 = 195075, which fits a long.
int NearestAci(std::uint32_t rgb)
{
    int nearest = kFirstCodeColour;
    // Negative means that no entry has been measured yet; a sum of squares cannot be negative, so
    // the first entry is always taken.
    long least = -1;
    for (int aci = kFirstCodeColour; aci <= kLastCodeColour; ++aci) {
        long distance = 0;
        for (const int shift : kChannelShifts) {
            const long d = Channel(rgb, shift) - Channel(kAciTable[aci], shift);
            distance += d * d;
        }
        // Strictly less, so that the lowest index wins a tie: 0xff0000 is both entry 1 and entry
        // 10, and the result is 1.
        if (least < 0 || distance < least) {
            least = distance;
            nearest = aci;
        }
    }
    return nearest;
}

std::string RgbText(std::uint32_t rgb)
{
    constexpr char kHex[] = "0123456789abcdef";
    std::string text = "#";
    // Runs through the shifts 20, 16, 12, 8, 4 and 0, which always gives six digits and keeps
    // leading zeros: 0x00a5ff becomes "#00a5ff".
    for (int shift = kRgbBits - kHexDigitBits; shift >= 0; shift -= kHexDigitBits)
        text += kHex[(rgb >> shift) & kHexDigitMask];
    return text;
}

Expected<ListedColour> ParseListedColour(const std::string& field)
{
    const std::string text = Trimmed(field);
    if (text.empty()) return ListedColour{};
    const char* end = text.data() + text.size();
    // A text that starts with a hash but has another length, or holds a wrong digit, falls through
    // to the names and the number, matches neither and ends in the failure below.
    if (text[0] == '#' && text.size() == kRgbTextLength) {
        std::uint32_t rgb = 0;
        // Parsing starts after the hash and must reach the end, so "#12g456", which stops at the
        // g, is refused. "#ff0010" gives index 1, whose red is the nearest, but keeps 0xff0010 as
        // its RGB.
        const std::from_chars_result parsed = std::from_chars(text.data() + 1, end, rgb, kHexBase);
        if (parsed.ec == std::errc() && parsed.ptr == end) return ListedColour{NearestAci(rgb), rgb};
    }
    for (const NamedColour& named : kNamedColours)
        if (SameName(text, named.name)) return ListedColour{named.aci, AciRgb(named.aci)};
    int aci = 0;
    // from_chars skips no blanks, which is why the field was trimmed first. "7a" stops before the
    // end, a number too large for an int sets an error code, and 0 or 256 fails the range check.
    const std::from_chars_result parsed = std::from_chars(text.data(), end, aci);
    if (parsed.ec == std::errc() && parsed.ptr == end && aci >= kFirstCodeColour &&
        aci <= kLastCodeColour)
        return ListedColour{aci, AciRgb(aci)};
    return Failure{ErrorKind::Data, "the colour '" + text + "' is not " + kColourForms};
}

}  // namespace r326
