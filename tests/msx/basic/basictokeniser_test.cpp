// Program lines as MSX-BASIC keeps them once LOADed, against lines tokenised by hand.
#include "basictokeniser.h"

#include <gtest/gtest.h>

#include <string>

namespace varnolt::msx {
namespace {

// Tokenises one line and also checks that MeasureTokenisedLine predicts exactly the number of
// bytes AppendTokenisedLine wrote, so every expectation below tests the two functions against each
// other.
std::string Tokenised(std::string_view line) {
    std::string bytes;
    EXPECT_TRUE(AppendTokenisedLine(line, bytes)) << line;
    EXPECT_EQ(MeasureTokenisedLine(line).bytes, static_cast<std::int64_t>(bytes.size())) << line;
    return bytes;
}

// Each int is narrowed to char, so values 128 to 255 give the matching byte, and a 0 stays in the
// string as a NUL byte.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values) bytes.push_back(static_cast<char>(value));
    return bytes;
}

// Line numbers take two bytes, low byte first: 10 is 10 0, 1000 (0x03E8) is 0xE8 0x03 and 65529
// (0xFFF9) is 0xF9 0xFF. The name after _ stays as letters, and text after an opening quote is
// copied as typed.
TEST(TokenisedLine, TheConvertersLinesByHand) {
    // Link (0 until in memory), line number, tokens, the end of the line.
    EXPECT_EQ(Tokenised("10 _MUSIC(1,0,1,1,1,1,1)"),
              Bytes({0,    0,   10,   0,   '_',  'M', 'U',  'S', 'I',  'C', '(',  0x12, ',',
                     0x11, ',', 0x12, ',', 0x12, ',', 0x12, ',', 0x12, ',', 0x12, ')',  0}));
    EXPECT_EQ(
        Tokenised("20 DEFINTT:DIMT(15):T(8)=&H3F22:T(9)=&HF0:T(12)=&H22:T(13)=&HFF0"),
        Bytes({0,    0,    20,   0,    0xAC, 'T', ':', 0x86, 'T',  '(',  0x0F, 15,   ')',  ':',  'T',  '(', 0x19, ')',
               0xEF, 0x0C, 0x22, 0x3F, ':',  'T', '(', 0x1A, ')',  0xEF, 0x0C, 0xF0, 0x00, ':',  'T',  '(', 0x0F, 12,
               ')',  0xEF, 0x0C, 0x22, 0x00, ':', 'T', '(',  0x0F, 13,   ')',  0xEF, 0x0C, 0xF0, 0x0F, 0}));
    EXPECT_EQ(Tokenised("30 _VOICE COPY(T,@63)"),
              Bytes({0, 0, 30, 0, '_', 'V', 'O', 'I', 'C', 'E', ' ', 0xD6, '(', 'T', ',', '@', 0x0F, 63, ')', 0}));
    EXPECT_EQ(Tokenised("1000 PLAY#2,\"@63T120L60R10\",\"R60\""),
              Bytes({0, 0, 0xE8, 0x03, 0xC1, '#', 0x13, ',', '"'}) + "@63T120L60R10\",\"R60\"" + Bytes({0}));
    EXPECT_EQ(Tokenised("65529 PLAY \"c\""), Bytes({0, 0, 0xF9, 0xFF, 0xC1, ' ', '"', 'c', '"', 0}));
}

TEST(TokenisedLine, NumbersKeywordsAndComments) {
    struct Case {
        std::string_view line;
        std::string body;  // after the link and line number, without the end
    };
    // From these cases, 0 to 9 take one byte each, 0x11 to 0x1A; 10 to 255 take 0x0F and the
    // value; 256 and 32767 take 0x1C and two bytes, low byte first. In the BCD form the first byte
    // is 64 plus the decimal exponent: 32768 is 0.32768 x 10^5, so 0x45 then 32 76 80, and .05 is
    // 0.5 x 10^-1, so 0x3F. A line number after THEN or GOTO is 0x0E and two bytes, so 300 is 0x2C
    // 0x01.
    const Case cases[] = {
        {"1 A=0:A=9:A=10:A=255:A=256:A=32767",
         Bytes({'A',  0xEF, 0x11, ':', 'A',  0xEF, 0x1A, ':',  'A', 0xEF, 0x0F, 10,   ':',  'A', 0xEF,
                0x0F, 255,  ':',  'A', 0xEF, 0x1C, 0x00, 0x01, ':', 'A',  0xEF, 0x1C, 0xFF, 0x7F})},
        // Past an integer, or with a point or a mark: BCD with an excess-64 exponent.
        {"1 A=32768", Bytes({'A', 0xEF, 0x1D, 0x45, 0x32, 0x76, 0x80})},
        {"1 A=1.5", Bytes({'A', 0xEF, 0x1D, 0x41, 0x15, 0x00, 0x00})},
        {"1 A=.05", Bytes({'A', 0xEF, 0x1D, 0x3F, 0x50, 0x00, 0x00})},
        {"1 A=3#", Bytes({'A', 0xEF, 0x1F, 0x41, 0x30, 0, 0, 0, 0, 0, 0})},
        {"1 A=1234567", Bytes({'A', 0xEF, 0x1F, 0x47, 0x12, 0x34, 0x56, 0x70, 0, 0, 0})},
        {"1 A=&O17+&B101", Bytes({'A', 0xEF, 0x0B, 15, 0, 0xF1}) + "&B101"},
        // Digits in a variable's name stay digits.
        {"1 A1=-2", Bytes({'A', '1', 0xEF, 0xF2, 0x13})},
        // Line numbers after GOTO, GOSUB and THEN; ELSE and ' keep a colon before them.
        {"1 if a then 20 else goto 300",
         Bytes({0x8B, ' ', 'A', ' ', 0xDA, ' ', 0x0E, 20, 0, ' ', ':', 0xA1, ' ', 0x89, ' ', 0x0E, 0x2C, 0x01})},
        {"1 GOSUB 100 'go \"", Bytes({0x8D, ' ', 0x0E, 100, 0, ' ', ':', 0x8F, 0xE6}) + "go \""},
        {"1 REM play 12", Bytes({0x8F}) + " play 12"},
        {"1 DATA 12,ab:PRINT", Bytes({0x84}) + " 12,ab" + Bytes({':', 0x91})},
        {"1 ?SIN(1)", Bytes({0x91, 0xFF, 0x89, '(', 0x12, ')'})},
        {"1 CALL voice", Bytes({0xCA, ' ', 'V', 'O', 'I', 'C', 'E'})},
        {"1 PLAY \"o4c", Bytes({0xC1, ' ', '"', 'o', '4', 'c'})},
    };
    for (const Case& c : cases) {
        const std::string bytes = Tokenised(c.line);
        // Four bytes of link and line number plus the end byte, so size() - 5 below cannot wrap
        // around.
        ASSERT_GE(bytes.size(), 5u) << c.line;
        EXPECT_EQ(bytes.substr(0, 4), Bytes({0, 0, 1, 0})) << c.line;
        EXPECT_EQ(bytes.substr(4, bytes.size() - 5), c.body) << c.line;
        EXPECT_EQ(bytes.back(), '\0') << c.line;
    }
}

TEST(TokenisedLine, LinesLoadDoesNotKeep) {
    // Refused: nothing, blanks only, no leading number, 65530 (one past the 65529 accepted above)
    // and a number that is not at the start.
    for (const std::string_view line : {"", "   ", "PLAY \"C\"", "65530 PLAY \"C\"", "x10 BEEP"}) {
        // A buffer that is not empty shows that a refused line appends nothing and leaves earlier
        // bytes alone.
        std::string bytes = "kept";
        EXPECT_FALSE(AppendTokenisedLine(line, bytes)) << line;
        EXPECT_EQ(bytes, "kept");
        EXPECT_EQ(MeasureTokenisedLine(line).bytes, 0) << line;
    }
}

}  // namespace
}  // namespace varnolt::msx
