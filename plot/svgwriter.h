// SVG text as the picture writes it: numbers with the decimals shown, text made safe for
// XML, and the elements drawn, each on its own line.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace varnolt::plot {

// The value in fixed notation with that many decimals ("12.5"), appended to out.
void AppendNumber(std::string& out, double value, int decimals = 1);
void AppendInteger(std::string& out, long long value);
std::string Integer(long long value);
std::string Number(double value, int decimals);

// Text for XML content or a quoted attribute: markup characters escaped, and every byte
// that does not start a valid UTF-8 sequence of a character XML allows replaced by U+FFFD.
std::string XmlText(std::string_view bytes);
// The same for element content only, where quotes need no escape: the picture's own words.
std::string XmlContent(std::string_view bytes);

// How wide text (UTF-8 as given, before XmlText) is drawn at fontSize, estimated from
// above: there are no font metrics at hand, so each character counts as wide as in the
// widest common sans-serif fonts, every character beyond ASCII (CJK ones included) a full
// em, and bold wider still. Layout that leaves this much room cannot collide.
double TextWidth(std::string_view text, double fontSize, bool bold = false);
// How far drawn text may reach above and below its baseline, in font sizes.
inline constexpr double kTextAscent = 0.9;
inline constexpr double kTextDescent = 0.25;

// The text cut in the middle to "head…tail", whole characters kept, so that TextWidth
// finds it no wider than width; the text itself when it fits.
std::string ShortenedToWidth(std::string_view text, double width, double fontSize, bool bold = false);

// One coordinate of an element: its attribute name and value, with the decimals shown.
struct Coordinate {
    std::string_view name;
    double value;
    int decimals = 1;
};

// "<name x=".." y=".." attributes" with the coordinates in order, not yet closed.
void OpenElement(std::string& out, std::string_view name, std::initializer_list<Coordinate> coordinates,
                 std::string_view attributes);

// <text>, <rect> and <line> with their coordinates first, then attributes (may be empty).
void AppendText(std::string& out, double x, double y, std::string_view attributes, std::string_view text);
void AppendRect(std::string& out, double x, double y, double width, double height, std::string_view attributes);
void AppendLine(std::string& out, double x1, double y1, double x2, double y2, std::string_view attributes);

}  // namespace varnolt::plot
