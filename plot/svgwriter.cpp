/*
 * Writes SVG pieces into a growing std::string: numbers through std::to_chars in fixed notation,
 * text escaped for XML, and text, rect and line elements built on OpenElement. XmlCharacterLength
 * is the only UTF-8 scanner. Escaped uses it to decide what to keep and what becomes U+FFFD, and
 * Characters uses it to split text, so TextWidth and ShortenedToWidth measure exactly the
 * characters that get written.
 */
#include "svgwriter.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <vector>

namespace varnolt::plot {

namespace {

// Length of the UTF-8 sequence at text[i] if it is one character XML allows, else 0.
std::size_t XmlCharacterLength(std::string_view text, std::size_t i) {
    // The lead byte fixes the length and supplies its payload bits. Leads 0xC0, 0xC1, 0xF5 to 0xFF
    // and stray continuation bytes 0x80 to 0xBF fall through to the else and return 0.
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        length = 1;
        c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 80 A6 gives (2 << 6 | 0) << 6 | 0x26 = 0x2026,
        // length 3.
        c = c << 6 | (next & 0x3F);
    }
    // The 0xC2 lead bound already excludes two-byte overlongs, and longer forms must need their
    // length, so E0 80 80 fails. The ranges leave out the surrogates (ED A0 80 gives 0xD800 and
    // fails), controls other than tab, newline and return, and anything an F4 lead builds above
    // 0x10FFFF.
    const bool shortestForm = length < 3 || (length == 3 ? c >= 0x800 : c >= 0x10000);
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    return shortestForm && allowed ? length : 0;
}

// The characters of text as XmlText writes them: each valid sequence one, each other byte one
// (a U+FFFD). Their offsets and lengths in bytes.
struct Character {
    std::size_t offset;
    std::size_t length;
};
std::vector<Character> Characters(std::string_view text) {
    std::vector<Character> characters;
    for (std::size_t i = 0; i < text.size();) {
        // An invalid byte counts as a one-byte character, just as Escaped replaces it and moves on
        // by one byte.
        const std::size_t length = std::max<std::size_t>(XmlCharacterLength(text, i), 1);
        characters.push_back({i, length});
        i += length;
    }
    return characters;
}

// One character's width in ems, at least what DejaVu Sans (the widest of the usual sans
// fonts) gives each ASCII character, regular and bold; a U+FFFD and everything beyond
// ASCII a full em, as CJK fonts draw theirs.
double CharacterEms(std::string_view text, Character character) {
    // Length 1 alone is not enough: a control byte such as 0x01 is one byte but not allowed, so it
    // is written as U+FFFD and counted as one em.
    if (character.length != 1 || XmlCharacterLength(text, character.offset) == 0) return 1.0;
    const char c = text[character.offset];
    if (std::string_view(" !'(),-./:;I[\\]fijlrt|").find(c) != std::string_view::npos) return 0.45;
    if (std::string_view("mwMW@%").find(c) != std::string_view::npos) return 1.0;
    if ((c >= 'A' && c <= 'Z') || std::string_view("=+<>~#&^").find(c) != std::string_view::npos) return 0.85;
    return 0.66;
}

// Bold glyphs are up to a tenth wider (DejaVu Sans Bold's W: 12 %).
constexpr double kBoldWidening = 1.12;

double Ems(double fontSize, bool bold) { return bold ? fontSize * kBoldWidening : fontSize; }

}  // namespace

double TextWidth(std::string_view text, double fontSize, bool bold) {
    double ems = 0;
    for (const Character character : Characters(text)) ems += CharacterEms(text, character);
    return ems * Ems(fontSize, bold);
}

std::string ShortenedToWidth(std::string_view text, double width, double fontSize, bool bold) {
    if (TextWidth(text, fontSize, bold) <= width) return std::string(text);
    constexpr std::string_view kEllipsis = "\u2026";
    const std::vector<Character> characters = Characters(text);
    const double em = Ems(fontSize, bold);
    // The ellipsis is beyond ASCII, so it counts one em. If width is less than that, room goes
    // negative, both loops stop at once, and only the ellipsis is returned.
    const double room = width - TextWidth(kEllipsis, fontSize, bold);
    // The end of a file name (its extension) keeps a third of the room, the start the rest.
    std::size_t tailStart = characters.size();
    double tailWidth = 0;
    // The tail grows leftwards from the end. With room 30 and every character 6 wide, it keeps one
    // character, since two (12) would pass 10.
    while (tailStart > 0) {
        const double next = CharacterEms(text, characters[tailStart - 1]) * em;
        if (tailWidth + next > room / 3) break;
        tailWidth += next;
        --tailStart;
    }
    std::size_t headEnd = 0;
    double headWidth = 0;
    // The head takes what the tail left and stops at tailStart, so the two never overlap. In the
    // example it keeps four characters, filling the remaining 24.
    while (headEnd < tailStart) {
        const double next = CharacterEms(text, characters[headEnd]) * em;
        if (headWidth + next > room - tailWidth) break;
        headWidth += next;
        ++headEnd;
    }
    // Character indices become byte offsets, with an index at the end of the list meaning the
    // text's end, so no cut falls inside a sequence.
    const std::size_t headBytes = headEnd < characters.size() ? characters[headEnd].offset : text.size();
    const std::size_t tailOffset = tailStart < characters.size() ? characters[tailStart].offset : text.size();
    std::string shortened(text.substr(0, headBytes));
    shortened += kEllipsis;
    shortened += text.substr(tailOffset);
    return shortened;
}

void AppendNumber(std::string& out, double value, int decimals) {
    char digits[32];
    // Fixed format with a precision always writes that many decimals: 3 with decimals 2 gives
    // "3.00".
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    out.append(digits, result.ptr);
}

void AppendInteger(std::string& out, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

std::string Integer(long long value) {
    std::string text;
    AppendInteger(text, value);
    return text;
}

std::string Number(double value, int decimals) {
    std::string text;
    AppendNumber(text, value, decimals);
    return text;
}

namespace {

std::string Escaped(std::string_view bytes, bool quotes) {
    std::string text;
    text.reserve(bytes.size());
    // Only ASCII bytes can match the switch, since no multi-byte sequence starts with a markup
    // character, so whole sequences are copied untouched.
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = XmlCharacterLength(bytes, i);
        if (length == 0) {
            text += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
            continue;
        }
        switch (bytes[i]) {
            case '&': text += "&amp;"; break;
            case '<': text += "&lt;"; break;
            case '>': text += "&gt;"; break;
            // In element content quotes need no escape. In an attribute, either quote mark could
            // end the value.
            case '"': text += quotes ? "&quot;" : "\""; break;
            case '\'': text += quotes ? "&apos;" : "'"; break;
            default: text.append(bytes.substr(i, length));
        }
        i += length;
    }
    return text;
}

}  // namespace

std::string XmlText(std::string_view bytes) { return Escaped(bytes, true); }

std::string XmlContent(std::string_view bytes) { return Escaped(bytes, false); }

// Attributes are appended raw, so text in them must already have passed XmlText. The caller closes
// the tag with > or />.
void OpenElement(std::string& out, std::string_view name, std::initializer_list<Coordinate> coordinates,
                 std::string_view attributes) {
    out += '<';
    out += name;
    for (const Coordinate& coordinate : coordinates) {
        out += ' ';
        out += coordinate.name;
        out += "=\"";
        AppendNumber(out, coordinate.value, coordinate.decimals);
        out += '"';
    }
    if (!attributes.empty()) {
        out += ' ';
        out += attributes;
    }
}

void AppendText(std::string& out, double x, double y, std::string_view attributes, std::string_view text) {
    OpenElement(out, "text", {{"x", x}, {"y", y}}, attributes);
    out += '>';
    out += text;
    out += "</text>\n";
}

void AppendRect(std::string& out, double x, double y, double width, double height, std::string_view attributes) {
    // Width keeps two decimals, the rest one, so a width of 0.25 stays "0.25" instead of being
    // rounded.
    OpenElement(out, "rect", {{"x", x}, {"y", y}, {"width", width, 2}, {"height", height}}, attributes);
    out += "/>\n";
}

void AppendLine(std::string& out, double x1, double y1, double x2, double y2, std::string_view attributes) {
    OpenElement(out, "line", {{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}}, attributes);
    out += "/>\n";
}

}  // namespace varnolt::plot
