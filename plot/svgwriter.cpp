#include "svgwriter.h"

#include <charconv>
#include <cstddef>

namespace varnolt::plot {

namespace {

// Length of the UTF-8 sequence at text[i] if it is one character XML allows, else 0.
std::size_t XmlCharacterLength(std::string_view text, std::size_t i) {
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
        c = c << 6 | (next & 0x3F);
    }
    const bool shortestForm = length < 3 || (length == 3 ? c >= 0x800 : c >= 0x10000);
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    return shortestForm && allowed ? length : 0;
}

}  // namespace

void AppendNumber(std::string& out, double value, int decimals) {
    char digits[32];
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

std::string XmlText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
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
            case '"': text += "&quot;"; break;
            case '\'': text += "&apos;"; break;
            default: text.append(bytes.substr(i, length));
        }
        i += length;
    }
    return text;
}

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
    OpenElement(out, "rect", {{"x", x}, {"y", y}, {"width", width, 2}, {"height", height}}, attributes);
    out += "/>\n";
}

void AppendLine(std::string& out, double x1, double y1, double x2, double y2, std::string_view attributes) {
    OpenElement(out, "line", {{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}}, attributes);
    out += "/>\n";
}

}  // namespace varnolt::plot
