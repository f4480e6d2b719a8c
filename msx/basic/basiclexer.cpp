/*
 * Reads the text of MSX BASIC lines and of the MML strings they pass to PLAY. TrimSpaces and
 * AfterKeyword are the small matching helpers: the first trims spaces, the second matches a
 * keyword at the start of the text regardless of case. SplitStatements uses them to cut a line at
 * colons outside strings, stopping at a comment. MmlReader::ReadCommand reads one command at a
 * given position, and ReadMml collects the commands the reader yields until it stops, together
 * with where the text became unreadable.
 */
#include "basiclexer.h"

#include <algorithm>

namespace varnolt::msx {

namespace {}  // namespace

std::string_view TrimSpaces(std::string_view text) {
    std::size_t start = 0;
    SkipSpaces(text, start);
    std::size_t end = text.size();
    while (end > start && text[end - 1] == ' ') --end;
    return text.substr(start, end - start);
}

// The keyword must be upper case, since only the text is folded. No word boundary is checked:
// ("remark", "REM") gives "ark".
std::optional<std::string_view> AfterKeyword(std::string_view text, std::string_view keyword) {
    if (text.size() < keyword.size()) return std::nullopt;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (ToUpper(text[i]) != keyword[i]) return std::nullopt;
    }
    return text.substr(keyword.size());
}

// The result is views into text. A statement starting with ' or REM ends the split without being
// added. An empty text gives one empty statement, and "A:" gives "A" and "". For example,
// A=1:PRINT "a:b"'x gives "A=1" and PRINT "a:b".
void SplitStatements(std::string_view text, std::vector<std::string_view>& statements) {
    statements.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t first = start;
        SkipSpaces(text, first);
        if (first < text.size() && (text[first] == '\'' || AfterKeyword(text.substr(first), "REM"))) return;
        std::size_t end = start;
        while (end < text.size() && text[end] != ':' && text[end] != '\'') {
            if (text[end] == '"') {
                end = text.find('"', end + 1);  // a string is passed over whole
                if (end == std::string_view::npos) end = text.size();
            }
            ++end;
        }
        end = std::min(end, text.size());
        statements.push_back(text.substr(start, end - start));
        if (end >= text.size() || text[end] == '\'') return;
        start = end + 1;
    }
}

// Returns the position after the command, or start itself when nothing is read. Only the fields it
// reads are set; the others keep what the caller passed.
std::size_t MmlReader::ReadCommand(std::string_view text, std::size_t start, bool readMarks, MmlCommand& command) {
    if (start >= text.size()) return start;
    const char letter = text[start];
    command.letter = letter;
    command.position = start;
    const bool note = letter >= 'A' && letter <= 'G';
    std::size_t position = start + 1;
    switch (letter) {
        case '>':
        case '<':
        case '&': command.written = text.substr(start, 1); return position;
        case 'O':
            // With readMarks, a character from ':' to 'E' gives octaves 10 to 21, so "O:" reads as
            // number 10.
            if (readMarks && position < text.size() && text[position] >= ':' && text[position] <= 'E') {
                command.number = text[position] - '0';
                command.octaveMark = true;
                command.written = text.substr(start, 2);
                return position + 1;
            }
            break;
        case 'R':
        case 'L':
        case 'T':
        case 'V':
        case '@': break;
        default:
            if (!note) return start;  // left unread
            if (position < text.size()) {
                // '+' and '#' give accidental 1; '-' gives -1.
                if (text[position] == '+' || text[position] == '#') command.accidental = 1, ++position;
                else if (text[position] == '-') command.accidental = -1, ++position;
            }
            break;
    }
    if (position < text.size() && IsDigit(text[position])) command.number = ReadNumber(text, position).value;
    // written stops before any dots or tie, so "C4.." gives written "C4", number 4 and 2 dots.
    command.written = text.substr(start, position - start);
    if (note || letter == 'R' || letter == 'L') {
        for (; position < text.size() && text[position] == '.'; ++position) ++command.dots;
    }
    // Only a note takes a trailing '&' as a tie; a lone '&' is read as its own command.
    if (note && position < text.size() && text[position] == '&') {
        command.tied = true;
        ++position;
    }
    return position;
}

MmlReading ReadMml(std::string_view text) {
    MmlReading reading;
    MmlReader reader(text);
    for (MmlCommand command; reader.Next(command);) reading.commands.push_back(command);
    reading.unreadableAt = reader.UnreadableAt();
    return reading;
}

}  // namespace varnolt::msx
