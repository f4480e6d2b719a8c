// The one reader of MSX-BASIC program text and of the MML in PLAY strings: cuts a text
// (whole or in pieces) into lines, a line into its number and statements, a PLAY into its
// device and string arguments, and a string into MML commands. It judges nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnolt::msx {

inline constexpr char kEndOfText = '\x1a';  // the end mark of an MSX-DOS text

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline void SkipSpaces(std::string_view text, std::size_t& position) {
    while (position < text.size() && text[position] == ' ') ++position;
}

// Only spaces: a tab or another control byte is part of the text.
std::string_view TrimSpaces(std::string_view text);

// The text after keyword (upper case) when the text starts with it in any case, as
// MSX-BASIC reads keywords when it LOADs a text; nullopt otherwise.
std::optional<std::string_view> AfterKeyword(std::string_view text, std::string_view keyword);

// A line without its CR.
inline std::string_view DropCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Cuts a text into lines: the bytes up to each LF, without it, or up to the end of the
// text. A kEndOfText byte ends the text; nothing after it is read. The text may come in
// pieces, as it is read from a file: only a line split between two pieces is copied.
class LineSplitter {
public:
    // take(line, cutAtEndMark) for each line the piece completes. The line keeps a CR
    // before its LF; cutAtEndMark tells the line that the end mark ended.
    template <typename Take>
    void Add(std::string_view piece, Take&& take);
    // After the last piece: the last line, if it had no LF.
    template <typename Take>
    void Finish(Take&& take);

private:
    std::string partialLine_;  // the start of a line whose LF has not come yet
    bool ended_ = false;       // the end mark was read, or Finish called
    bool endMarkRead_ = false;
};

// A run of digits. The value stops growing once it reaches kNumberCap, far above every
// range a program has, so that no run of digits overflows; the digits are all there.
inline constexpr int kNumberCap = 1'000'000;

struct Number {
    std::string_view digits;  // empty when there are none
    int value = 0;
    bool Present() const { return !digits.empty(); }
};

inline Number ReadNumber(std::string_view text, std::size_t& position) {
    Number number;
    const std::size_t start = position;
    for (; position < text.size() && IsDigit(text[position]); ++position) {
        if (number.value < kNumberCap) number.value = number.value * 10 + (text[position] - '0');
    }
    number.digits = text.substr(start, position - start);
    return number;
}

// The statements of a line after its number: split at colons outside strings, up to a
// comment (REM, or ' outside a string). A string runs to its closing quote or to the end
// of the line, as in BASIC. Statements keep their spaces; one may be empty.
void SplitStatements(std::string_view text, std::vector<std::string_view>& statements);

// One argument of PLAY: empty, or a string in quotes.
struct PlayArgument {
    bool quoted = false;
    std::string_view string;  // between the quotes
    bool closed = false;      // the closing quote is there; without it the string runs to the end
};

// PLAY [#device,] [argument] [, [argument]]... after the keyword, spaces around every part.
class PlayArgumentReader {
public:
    explicit PlayArgumentReader(std::string_view text) : text_(text) { SkipSpaces(text_, position_); }

    enum class Device {
        None,        // the text does not start with '#'
        Read,        // "#n," read
        Unreadable,  // a '#' without a number and a comma after it
    };
    // Only at the start.
    Device ReadDevice(Number& number);
    // The argument from here; false, with nothing read, where neither a quote nor a comma
    // nor the end stands.
    bool ReadArgument(PlayArgument& argument);
    // After an argument: false, with nothing read, where no comma stands.
    bool ReadComma();
    bool AtEnd() const { return position_ >= text_.size(); }
    // What is not read yet.
    std::string_view Rest() const { return text_.substr(position_); }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// The octave of every PLAY string before its first O (and after BEEP).
inline constexpr int kPlayStartingOctave = 4;

struct MmlCommand {
    char letter = 0;           // A-G a note; R O L T V @ > < &
    int accidental = 0;        // a note's + or # (+1), - (-1)
    int number = -1;           // the digits after it as a Number's value; -1 when none
    int dots = 0;              // after a note's, rest's or L's length (or after an L alone)
    bool tied = false;         // a note with & right after it, the & read with the note
    bool octaveMark = false;   // O and a byte from ':' to 'E', number 10-21 (see MmlReader)
    std::size_t position = 0;  // of the letter in the string
    std::string_view written;  // the letter, accidental and number (or mark): no dots, no &
};

// Reads the MML of one PLAY string command by command, as written: upper-case letters
// only, no blanks.
class MmlReader {
public:
    // The converter writes octave 10 as "O:", up to 21 as "OE": the bytes after the digit
    // 9. Read that way only where asked, since "OA" is also O without a number and a note.
    enum class OctaveMarks { NotRead, Read };

    explicit MmlReader(std::string_view text, OctaveMarks marks = OctaveMarks::NotRead)
        : text_(text), readMarks_(marks == OctaveMarks::Read) {}

    // The next command; false at the end of the string or at a byte that starts no
    // command, which UnreadableAt then gives.
    bool Next(MmlCommand& command);
    std::optional<std::size_t> UnreadableAt() const {
        return position_ < text_.size() ? std::optional<std::size_t>(position_) : std::nullopt;
    }

private:
    // Where the command that starts at start ends; start itself where none does.
    static std::size_t ReadCommand(std::string_view text, std::size_t start, bool readMarks, MmlCommand& command);

    std::string_view text_;
    std::size_t position_ = 0;
    bool readMarks_;
};

// Every command of a string, up to the first byte that is none.
struct MmlReading {
    std::vector<MmlCommand> commands;
    std::optional<std::size_t> unreadableAt;
};
MmlReading ReadMml(std::string_view text);

template <typename Take>
void LineSplitter::Add(std::string_view piece, Take&& take) {
    if (ended_) return;
    const std::size_t endMark = piece.find(kEndOfText);
    if (endMark != std::string_view::npos) piece = piece.substr(0, endMark);
    for (std::size_t start = 0;;) {
        const std::size_t end = piece.find('\n', start);
        if (end == std::string_view::npos) {
            partialLine_.append(piece.substr(start));
            break;
        }
        if (partialLine_.empty()) {
            take(piece.substr(start, end - start), false);
        } else {
            partialLine_.append(piece.substr(start, end - start));
            take(std::string_view(partialLine_), false);
            partialLine_.clear();
        }
        start = end + 1;
    }
    endMarkRead_ = endMark != std::string_view::npos;
    ended_ = endMarkRead_;
}

template <typename Take>
void LineSplitter::Finish(Take&& take) {
    if (!partialLine_.empty()) take(std::string_view(partialLine_), endMarkRead_);
    partialLine_.clear();
    ended_ = true;
}

// Inline, as the MML reader below: the check runs them for every line of a program.
inline PlayArgumentReader::Device PlayArgumentReader::ReadDevice(Number& number) {
    if (AtEnd() || text_[position_] != '#') return Device::None;
    std::size_t position = position_ + 1;
    SkipSpaces(text_, position);
    number = ReadNumber(text_, position);
    SkipSpaces(text_, position);
    if (!number.Present() || position >= text_.size() || text_[position] != ',') return Device::Unreadable;
    position_ = position + 1;
    return Device::Read;
}

inline bool PlayArgumentReader::ReadArgument(PlayArgument& argument) {
    argument = PlayArgument{};
    SkipSpaces(text_, position_);
    if (AtEnd() || text_[position_] == ',') return true;
    if (text_[position_] != '"') return false;
    const std::size_t close = text_.find('"', position_ + 1);
    const std::size_t end = close == std::string_view::npos ? text_.size() : close;
    argument.quoted = true;
    argument.closed = close != std::string_view::npos;
    argument.string = text_.substr(position_ + 1, end - position_ - 1);
    position_ = argument.closed ? end + 1 : end;
    SkipSpaces(text_, position_);
    return true;
}

inline bool PlayArgumentReader::ReadComma() {
    if (AtEnd() || text_[position_] != ',') return false;
    ++position_;
    SkipSpaces(text_, position_);
    return true;
}

// Nearly every byte the converter writes is in a note like "C&" or "C+&": such a note is
// read here, its next two bytes at once and not each after the last, in a function small
// enough to be inlined into the loop that calls it; every other command out of line.
inline bool MmlReader::Next(MmlCommand& command) {
    const std::size_t start = position_;
    char first = 0;  // the two bytes after the letter; 0 past the end of the string
    char second = 0;
    if (start + 3 <= text_.size()) {
        first = text_[start + 1];
        second = text_[start + 2];
    } else if (start >= text_.size()) {
        return false;
    } else if (start + 2 == text_.size()) {
        first = text_[start + 1];
    }
    const char letter = text_[start];
    const bool sign = (first == '+') | (first == '#') | (first == '-');
    const char next = sign ? second : first;
    if (letter >= 'A' && letter <= 'G' && !IsDigit(next) && next != '.') {
        const std::size_t written = 1 + static_cast<std::size_t>(sign);
        command.letter = letter;
        command.accidental = first == '-' ? -1 : static_cast<int>(sign);
        command.number = -1;
        command.dots = 0;
        command.tied = next == '&';
        command.octaveMark = false;
        command.position = start;
        command.written = std::string_view(text_.data() + start, written);
        position_ = start + written + static_cast<std::size_t>(command.tied);
        return true;
    }
    MmlCommand read;  // not command itself, which may then stay out of memory in the caller
    const std::size_t end = ReadCommand(text_, start, readMarks_, read);
    if (end == start) return false;
    command = read;
    position_ = end;
    return true;
}

}  // namespace varnolt::msx
