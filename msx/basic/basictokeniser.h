// A program line as MSX-BASIC keeps it in memory once LOADed: MSX2 Technical Handbook,
// chapter 2, 3.3 "Storage format of BASIC programs", and table 2.20 of the intermediate
// codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnolt::msx {

// MSX-BASIC takes no higher line number.
inline constexpr int kHighestLineNumber = 65529;

// The line as LOAD stores it, appended to bytes: link (2 bytes, here 0), line number (2,
// low byte first), the text with keywords as tokens, numbers in their binary forms and
// strings as they are, and the 0 that ends the line. False, with nothing appended, for a
// line LOAD keeps no part of: empty, or without a line number from 0 to 65529.
bool AppendTokenisedLine(std::string_view line, std::string& bytes);

// What the line comes to without its bytes: all zero where LOAD keeps none of it.
struct TokenisedLine {
    std::int64_t bytes = 0;
    int lineNumber = -1;
    bool mayCreateVariables = false;  // an assignment, DIM, DEFxxx or LET outside strings
};
TokenisedLine MeasureTokenisedLine(std::string_view line);

// The text begins with a keyword that begins a statement of MSX-BASIC (PRINT, FOR, ...).
bool BeginsWithStatementKeyword(std::string_view text);

}  // namespace varnolt::msx
