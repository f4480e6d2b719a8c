/*
 * Turns one line of MSX-BASIC text into the bytes LOAD keeps for it, or only counts those bytes.
 * Keywords are found through an index by first character, built once from two tables whose
 * positions give the codes. Tokenise walks the line once: strings, DATA items, comments and
 * extension names are copied as written, and numbers are encoded in their decimal, hex, octal and
 * line-number forms. The same template writes into a string through ByteWriter or counts through
 * ByteCounter, and both record the line number and whether the line may create variables.
 * BeginsWithStatementKeyword uses the same index to tell statements from other words.
 */
#include "basictokeniser.h"

#include <algorithm>
#include <array>
#include <vector>

#include "basiclexer.h"

namespace varnolt::msx {

namespace {

// The keywords by their codes: 0x81 onwards for statements and operators, 0xFF followed
// by 0x81 onwards for functions.
constexpr std::array<std::string_view, 124> kStatementKeywords{
    "END",     "FOR",    "NEXT",   "DATA",   "INPUT",  "DIM",    "READ",   "LET",   "GOTO",   "RUN",    "IF",
    "RESTORE", "GOSUB",  "RETURN", "REM",    "STOP",   "PRINT",  "CLEAR",  "LIST",  "NEW",    "ON",     "WAIT",
    "DEF",     "POKE",   "CONT",   "CSAVE",  "CLOAD",  "OUT",    "LPRINT", "LLIST", "CLS",    "WIDTH",  "ELSE",
    "TRON",    "TROFF",  "SWAP",   "ERASE",  "ERROR",  "RESUME", "DELETE", "AUTO",  "RENUM",  "DEFSTR", "DEFINT",
    "DEFSNG",  "DEFDBL", "LINE",   "OPEN",   "FIELD",  "GET",    "PUT",    "CLOSE", "LOAD",   "MERGE",  "FILES",
    "LSET",    "RSET",   "SAVE",   "LFILES", "CIRCLE", "COLOR",  "DRAW",   "PAINT", "BEEP",   "PLAY",   "PSET",
    "PRESET",  "SOUND",  "SCREEN", "VPOKE",  "SPRITE", "VDP",    "BASE",   "CALL",  "TIME",   "KEY",    "MAX",
    "MOTOR",   "BLOAD",  "BSAVE",  "DSKO$",  "SET",    "NAME",   "KILL",   "IPL",   "COPY",   "CMD",    "LOCATE",
    "TO",      "THEN",   "TAB(",   "STEP",   "USR",    "FN",     "SPC(",   "NOT",   "ERL",    "ERR",    "STRING$",
    "USING",   "INSTR",  "'",      "VARPTR", "CSRLIN", "ATTR$",  "DSKI$",  "OFF",   "INKEY$", "POINT",  ">",
    "=",       "<",      "+",      "-",      "*",      "/",      "^",      "AND",   "OR",     "XOR",    "EQV",
    "IMP",     "MOD",    "\\"};
// A function's code is its index here plus kFirstKeywordCode, written after kFunctionPrefix:
// LEFT$, at index 0, is written as 0xFF 0x81.
constexpr std::array<std::string_view, 48> kFunctionKeywords{
    "LEFT$",  "RIGHT$", "MID$", "SGN",  "INT",  "ABS",  "SQR",  "RND",  "SIN", "LOG",   "EXP",   "COS",
    "TAN",    "ATN",    "FRE",  "INP",  "POS",  "LEN",  "STR$", "VAL",  "ASC", "CHR$",  "PEEK",  "VPEEK",
    "SPACE$", "OCT$",   "HEX$", "LPOS", "BIN$", "CINT", "CSNG", "CDBL", "FIX", "STICK", "STRIG", "PDL",
    "PAD",    "DSKF",   "FPOS", "CVI",  "CVS",  "CVD",  "EOF",  "LOC",  "LOF", "MKI$",  "MKS$",  "MKD$"};

// Each code is this plus the keyword's index in its table, and the named codes below follow from
// that: CALL at index 73 gives 0xCA, REM at index 14 gives 0x8F.
constexpr unsigned char kFirstKeywordCode = 0x81;
// Codes from TO on (THEN, ... and the operators) begin no statement.
constexpr auto kFirstNonStatementCode = static_cast<unsigned char>(
    kFirstKeywordCode +
    (std::find(kStatementKeywords.begin(), kStatementKeywords.end(), "TO") - kStatementKeywords.begin()));
constexpr unsigned char kFunctionPrefix = 0xFF;
constexpr unsigned char kColon = ':';
// REM, DATA, ELSE and the apostrophe change how the rest of a statement is written; PRINT also
// stands in for '?', and CALL keeps its name as written.
constexpr unsigned char kRemCode = 0x8F;
constexpr unsigned char kDataCode = 0x84;
constexpr unsigned char kElseCode = 0xA1;
constexpr unsigned char kApostropheCode = 0xE6;
constexpr unsigned char kPrintCode = 0x91;
constexpr unsigned char kCallCode = 0xCA;
constexpr unsigned char kDimCode = 0x86;
constexpr unsigned char kLetCode = 0x88;
constexpr unsigned char kDefStrCode = 0xAB;  // DEFSTR, DEFINT, DEFSNG, DEFDBL
constexpr unsigned char kDefDblCode = 0xAE;
// An '=' token anywhere outside strings marks the line as one that may create variables.
constexpr unsigned char kEqualsCode = 0xEF;

// The constants' codes.
constexpr unsigned char kOctalCode = 0x0B;
constexpr unsigned char kHexCode = 0x0C;
// Written after GOTO and the other keywords of kLineNumberKeywords, followed by the number in two
// bytes, low byte first.
constexpr unsigned char kLineNumberCode = 0x0E;
constexpr unsigned char kByteCode = 0x0F;     // 10-255 in one byte
constexpr unsigned char kDigitCode = 0x11;    // 0-9 as 0x11-0x1A
constexpr unsigned char kIntegerCode = 0x1C;  // 256-32767 in two bytes
constexpr unsigned char kSingleCode = 0x1D;   // 6 BCD digits
constexpr unsigned char kDoubleCode = 0x1F;   // 14 BCD digits
// The digits a single or a double keeps. Both widths are even, so the BCD loop in PutDecimalNumber
// always finds a pair.
constexpr int kSingleDigits = 6;
constexpr int kDoubleDigits = 14;

// After these, a number is a line number.
constexpr std::array<std::string_view, 11> kLineNumberKeywords{"GOTO",  "GOSUB",   "THEN",   "ELSE",   "RUN",  "LIST",
                                                               "LLIST", "RESTORE", "RESUME", "DELETE", "RENUM"};

// An empty name means that no keyword was found; function tells which table the code belongs to.
struct Keyword {
    std::string_view name;
    bool function = false;
    unsigned char code = 0;
};

// The keywords by their first character, longest first.
using KeywordIndex = std::array<std::vector<Keyword>, 256>;

// Puts every keyword under its first character, which is upper case or a symbol in both tables, so
// a lookup by the upper-cased first byte finds it. The stable sort by length puts DEFSTR before
// DEF and keeps table order among names of equal length.
KeywordIndex MakeKeywordIndex() {
    KeywordIndex index;
    const auto add = [&](std::string_view name, bool function, std::size_t i) {
        index[static_cast<unsigned char>(name[0])].push_back(
            {name, function, static_cast<unsigned char>(kFirstKeywordCode + i)});
    };
    for (std::size_t i = 0; i < kStatementKeywords.size(); ++i) add(kStatementKeywords[i], false, i);
    for (std::size_t i = 0; i < kFunctionKeywords.size(); ++i) add(kFunctionKeywords[i], true, i);
    for (std::vector<Keyword>& keywords : index) {
        std::stable_sort(keywords.begin(), keywords.end(),
                         [](const Keyword& a, const Keyword& b) { return a.name.size() > b.name.size(); });
    }
    return index;
}

// Built once when the program starts and only read after that.
const KeywordIndex kKeywordIndex = MakeKeywordIndex();

// The longest keyword at the start of text, in any case; an empty name where none is.
Keyword KeywordAt(std::string_view text) {
    // Precondition: text is not empty. The bucket has already matched the first character, so the
    // comparison starts at the second, and by the sort the first full match is the longest. What
    // follows is not checked: in GOTOX the keyword GOTO is taken and X is left.
    for (const Keyword& keyword : kKeywordIndex[static_cast<unsigned char>(ToUpper(text[0]))]) {
        if (keyword.name.size() > text.size()) continue;
        bool same = true;
        for (std::size_t i = 1; i < keyword.name.size() && same; ++i) same = ToUpper(text[i]) == keyword.name[i];
        if (same) return keyword;
    }
    return {};
}

}  // namespace

// Only a statement keyword before TO counts: TO, THEN, the operators and the functions give false,
// as does text that starts with no keyword, such as X=1.
bool BeginsWithStatementKeyword(std::string_view text) {
    if (text.empty()) return false;
    const Keyword keyword = KeywordAt(text);
    return !keyword.name.empty() && !keyword.function && keyword.code < kFirstNonStatementCode;
}

namespace {

bool IsHexDigit(char c) { return IsDigit(c) || (ToUpper(c) >= 'A' && ToUpper(c) <= 'F'); }

// The bytes go to a string, or are only counted.
struct ByteWriter : TokenisedLine {
    explicit ByteWriter(std::string& out) : text(out) {}
    std::string& text;
    void Put(unsigned char c) { text.push_back(static_cast<char>(c)); }
    void Put(std::string_view more) { text.append(more); }
};
// Counts exactly what ByteWriter would append, so MeasureTokenisedLine gets the size without
// building the bytes.
struct ByteCounter : TokenisedLine {
    void Put(unsigned char) { ++bytes; }
    void Put(std::string_view text) { bytes += static_cast<std::int64_t>(text.size()); }
};

// Low byte first: 300 is written as 0x2C 0x01, and bits above 16 are dropped.
template <typename Out>
void PutWord(Out& out, unsigned value) {
    out.Put(static_cast<unsigned char>(value & 0xFF));
    out.Put(static_cast<unsigned char>((value >> 8) & 0xFF));
}

// A number written in decimal, from position: its digits, point, exponent and type mark.
// Writes its code and value and returns the position after it.
template <typename Out>
std::size_t PutDecimalNumber(std::string_view text, std::size_t position, Out& out) {
    // Leading zeros, before or after the point, never enter digits: 007 holds 7, and 0.05 holds 5.
    std::string digits;     // significant digits, leading zeros dropped
    int pointExponent = 0;  // the decimal exponent of the first significant digit, plus one
    bool sawPoint = false;
    bool sawExponent = false;
    bool doubleExponent = false;
    std::size_t i = position;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            // A zero after the point and before any significant digit moves the first digit one
            // place to the right. In 0.05 the zero after the point takes pointExponent to -1, and
            // the 5 adds nothing, which gives 0.5E-1.
            if (digits.empty() && c == '0') {
                if (sawPoint) --pointExponent;
                continue;
            }
            digits.push_back(c);
            if (!sawPoint) ++pointExponent;
        } else if (c == '.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    int exponent = 0;
    // An E or D belongs to the number only when digits follow it, after an optional sign; in 2E
    // the E is left for the caller. A D makes the number a double.
    if (i < text.size() && (ToUpper(text[i]) == 'E' || ToUpper(text[i]) == 'D')) {
        std::size_t j = i + 1;
        bool negative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
        if (j < text.size() && IsDigit(text[j])) {
            sawExponent = true;
            doubleExponent = ToUpper(text[i]) == 'D';
            // Capped at 999 so that a long exponent cannot overflow; the clamp further down brings
            // the sum into the stored range.
            for (; j < text.size() && IsDigit(text[j]); ++j) exponent = std::min(exponent * 10 + (text[j] - '0'), 999);
            if (negative) exponent = -exponent;
            i = j;
        }
    }
    char mark = 0;
    // The type mark is consumed with the number.
    if (i < text.size() && (text[i] == '%' || text[i] == '!' || text[i] == '#')) mark = text[i++];

    const auto significant = static_cast<int>(digits.size());
    // Without a point or an exponent every digit is significant: five at most can be an integer.
    const bool whole = !sawPoint && !sawExponent && significant <= 5;
    int integer = 0;
    for (std::size_t k = 0; whole && k < digits.size(); ++k) integer = integer * 10 + (digits[k] - '0');
    // A % mark, or no mark, keeps such a value an integer. A ! or #, or a value above 32767 such
    // as 40000, goes on as a floating number.
    if (whole && mark != '!' && mark != '#' && integer <= 32767) {
        // 7 becomes the one byte kDigitCode+7; 12 becomes kByteCode then 12; 300 becomes
        // kIntegerCode then 0x2C 0x01.
        if (integer < 10) {
            out.Put(static_cast<unsigned char>(kDigitCode + integer));
        } else if (integer < 256) {
            out.Put(kByteCode);
            out.Put(static_cast<unsigned char>(integer));
        } else {
            out.Put(kIntegerCode);
            PutWord(out, static_cast<unsigned>(integer));
        }
        return i;
    }
    // Double when marked #, when written with a D exponent, or when unmarked with more than six
    // significant digits: 1234567 is double, 1234567! is single.
    const bool isDouble = mark == '#' || doubleExponent || (mark != '!' && significant > kSingleDigits);
    const int width = isDouble ? kDoubleDigits : kSingleDigits;
    // Rounded half up to the digits the type keeps.
    if (static_cast<int>(digits.size()) > width) {
        // 9999999! keeps six digits and rounds up on the seventh 9. Every kept digit turns to 0,
        // and the carry out of the first gives 100000, with pointExponent raised from 7 to 8.
        const bool up = digits[static_cast<std::size_t>(width)] >= '5';
        digits.resize(static_cast<std::size_t>(width));
        for (int k = width - 1; up && k >= 0; --k) {
            if (digits[static_cast<std::size_t>(k)] == '9') {
                digits[static_cast<std::size_t>(k)] = '0';
                if (k == 0) {
                    digits.insert(digits.begin(), '1');
                    digits.pop_back();
                    ++pointExponent;
                }
            } else {
                ++digits[static_cast<std::size_t>(k)];
                break;
            }
        }
    }
    // Pads to the full width: 1.5 becomes 150000 and is stored as the bytes 0x15 0x00 0x00.
    digits.resize(static_cast<std::size_t>(width), '0');
    out.Put(isDouble ? kDoubleCode : kSingleCode);
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    // The exponent byte is 0x40 plus the power of ten that multiplies 0.d1d2...: 1.5 gives 0x41
    // and 0.05 gives 0x3F. A value of zero is stored with the exponent byte 0.
    const int stored = std::clamp(pointExponent + exponent + 0x40, 1, 0x7F);
    out.Put(static_cast<unsigned char>(zero ? 0 : stored));
    for (std::size_t k = 0; k < digits.size(); k += 2) {
        out.Put(static_cast<unsigned char>(((digits[k] - '0') << 4) | (digits[k + 1] - '0')));
    }
    return i;
}

// &H, &O: a code and two bytes; &B stays as it is written.
template <typename Out>
std::size_t PutAmpersandNumber(std::string_view text, std::size_t position, Out& out) {
    // Any other character after the &, as in &B101, writes only the & and leaves the rest to the
    // main loop, which reads B101 as a name followed by its digits.
    const char base = position + 1 < text.size() ? ToUpper(text[position + 1]) : '\0';
    if (base != 'H' && base != 'O') {
        out.Put('&');
        return position + 1;
    }
    std::size_t i = position + 2;
    unsigned value = 0;
    for (; i < text.size() && (base == 'H' ? IsHexDigit(text[i]) : (text[i] >= '0' && text[i] <= '7')); ++i) {
        const char c = ToUpper(text[i]);
        const unsigned digit = IsDigit(c) ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(c - 'A' + 10);
        // Kept to 16 bits as the value grows: &H12345 gives 0x2345. With no digit after &H the
        // value is 0.
        value = ((value * (base == 'H' ? 16 : 8)) + digit) & 0xFFFF;
    }
    out.Put(base == 'H' ? kHexCode : kOctalCode);
    PutWord(out, value);
    return i;
}

// Returns false only at the line number, before any byte is put, so a line that fails leaves its
// output untouched.
template <typename Out>
bool Tokenise(std::string_view line, Out& out) {
    std::size_t position = 0;
    SkipSpaces(line, position);
    const Number number = ReadNumber(line, position);
    // Fails on a missing number or one above 65529. ReadNumber caps its value far above that, so a
    // long run of digits also fails here.
    if (!number.Present() || number.value > kHighestLineNumber) return false;
    SkipSpaces(line, position);  // LIST puts one space back after the number
    PutWord(out, 0);             // the link, set once the program is in memory
    PutWord(out, static_cast<unsigned>(number.value));
    out.lineNumber = number.value;

    // Set after a keyword of kLineNumberKeywords and kept across spaces and commas, so that ON X
    // GOTO 10,20 writes both targets as line numbers.
    bool lineNumbersFollow = false;
    while (position < line.size()) {
        const char c = line[position];
        if (c == '"') {
            std::size_t close = line.find('"', position + 1);
            // A string with no closing quote runs to the end of the line; it is copied together
            // with its quotes.
            close = close == std::string_view::npos ? line.size() : close + 1;
            out.Put(line.substr(position, close - position));
            position = close;
            lineNumbersFollow = false;
            continue;
        }
        // A point followed by a digit also starts a number, as in .5.
        if (IsDigit(c) || (c == '.' && position + 1 < line.size() && IsDigit(line[position + 1]))) {
            if (lineNumbersFollow && IsDigit(c)) {
                const Number target = ReadNumber(line, position);
                out.Put(kLineNumberCode);
                // Capped at 65535 so that it fits in two bytes.
                PutWord(out, static_cast<unsigned>(std::min(target.value, 65535)));
            } else {
                position = PutDecimalNumber(line, position, out);
            }
            continue;
        }
        if (c == '&') {
            position = PutAmpersandNumber(line, position, out);
            lineNumbersFollow = false;
            continue;
        }
        if (c == '?') {
            out.Put(kPrintCode);
            ++position;
            continue;
        }
        if (c == '_') {
            // An extension's name stays as it is written, up to its arguments.
            out.Put(static_cast<unsigned char>(c));
            for (++position; position < line.size() && (IsLetter(line[position]) || IsDigit(line[position]));
                 ++position) {
                out.Put(static_cast<unsigned char>(ToUpper(line[position])));
            }
            continue;
        }
        // Spaces and commas keep the flag; any other byte that gets here clears it, before a
        // keyword below may set it again.
        if (c != ' ' && c != ',') lineNumbersFollow = false;
        const Keyword keyword = KeywordAt(line.substr(position));
        if (keyword.name.empty()) {
            // A byte that starts no keyword goes out in upper case. Each following letter is
            // looked up again, so a keyword inside a longer name is still taken.
            out.Put(static_cast<unsigned char>(ToUpper(c)));
            ++position;
            // The digits of a variable's name are no number.
            if (IsLetter(c)) {
                for (; position < line.size() && IsDigit(line[position]); ++position) out.Put(line[position]);
            }
            continue;
        }
        position += keyword.name.size();
        if (!keyword.function) {
            const unsigned char code = keyword.code;
            // Any '=' counts, the comparison in IF A=1 as well as an assignment, together with
            // DIM, LET and DEFSTR to DEFDBL.
            out.mayCreateVariables |= code == kEqualsCode || code == kDimCode || code == kLetCode ||
                                      (code >= kDefStrCode && code <= kDefDblCode);
        }
        if (keyword.function) {
            out.Put(kFunctionPrefix);
            out.Put(keyword.code);
            continue;
        }
        // An apostrophe is stored as a colon, then REM, then the apostrophe's own code, followed
        // by the rest of the line as written.
        if (keyword.code == kApostropheCode) {
            out.Put(kColon);
            out.Put(kRemCode);
        }
        // ELSE is stored with a colon before it.
        if (keyword.code == kElseCode) out.Put(kColon);
        out.Put(keyword.code);
        // A comment takes the rest of the line as written, so tokenising ends here.
        if (keyword.code == kRemCode || keyword.code == kApostropheCode) {
            out.Put(line.substr(position));
            break;
        }
        if (keyword.code == kDataCode) {
            // DATA keeps its items as written, up to a colon outside quotes.
            std::size_t end = position;
            // Quotes toggle, so a colon inside a quoted item stays in the DATA; the colon that
            // ends the items is left to the main loop.
            for (bool quoted = false; end < line.size() && (quoted || line[end] != ':'); ++end) {
                if (line[end] == '"') quoted = !quoted;
            }
            out.Put(line.substr(position, end - position));
            position = end;
            continue;
        }
        if (keyword.code == kCallCode) {
            // The spaces after CALL and the name, upper-cased, stay as text; whatever follows goes
            // through the main loop.
            for (; position < line.size() && line[position] == ' '; ++position) out.Put(' ');
            for (; position < line.size() && (IsLetter(line[position]) || IsDigit(line[position])); ++position) {
                out.Put(static_cast<unsigned char>(ToUpper(line[position])));
            }
            continue;
        }
        lineNumbersFollow = std::find(kLineNumberKeywords.begin(), kLineNumberKeywords.end(), keyword.name) !=
                            kLineNumberKeywords.end();
    }
    out.Put(0);  // the end of the line
    return true;
}

}  // namespace

// Tokenise fails only before it writes anything, and the resize keeps the rule that a failed line
// appends nothing.
bool AppendTokenisedLine(std::string_view line, std::string& bytes) {
    const std::size_t size = bytes.size();
    ByteWriter writer(bytes);
    if (Tokenise(line, writer)) return true;
    bytes.resize(size);
    return false;
}

// The counter is returned as its TokenisedLine base. A line that LOAD keeps none of gives a
// default TokenisedLine.
TokenisedLine MeasureTokenisedLine(std::string_view line) {
    ByteCounter counter;
    if (!Tokenise(line, counter)) return {};
    return counter;
}

}  // namespace varnolt::msx
