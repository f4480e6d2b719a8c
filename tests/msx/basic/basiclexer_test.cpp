// The reader under the check and the preview: lines, statements, PLAY arguments, MML.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basiclexer.h"

namespace {

using namespace varnolt::msx;

// Lines end at LF, which is dropped, while CR stays. A line may span pieces, and text after the
// last LF is delivered by Finish. An 0x1A end mark cuts its line, flagged true, and everything
// after it is ignored, later pieces included. An end mark at the start of a line yields no line at
// all.
TEST(BasicLexer, LinesAcrossPiecesUpToTheEndMark) {
    using Lines = std::vector<std::pair<std::string, bool>>;  // a line and whether the end mark cut it
    const struct {
        const char* what;
        std::vector<std::string> pieces;
        Lines lines;
    } cases[] = {
        {"CR stays, the last line needs no LF", {"10 A\r\n20 B"}, {{"10 A\r", false}, {"20 B", false}}},
        {"a line split over three pieces", {"10 A", "BC\n2", "0 D\n"}, {{"10 ABC", false}, {"20 D", false}}},
        {"empty lines are lines, but nothing after the last LF",
         {"\n\n10\n"},
         {{"", false}, {"", false}, {"10", false}}},
        {"empty pieces", {"", "10", "", "\n", ""}, {{"10", false}}},
        {"the end mark cuts its line and ends the text, later pieces too",
         {"10 A\n20",
          " B\x1a"
          "C\n",
          "30 C\n"},
         {{"10 A", false}, {"20 B", true}}},
        {"a CR before the end mark is kept", {"10 A\r\x1a\n"}, {{"10 A\r", true}}},
        {"an end mark at the start of a line leaves no line", {"10\n\x1a", "20\n"}, {{"10", false}}},
        {"an end mark alone", {"\x1a"}, {}},
    };
    for (const auto& c : cases) {
        Lines lines;
        const auto take = [&](std::string_view line, bool cut) { lines.emplace_back(line, cut); };
        LineSplitter splitter;
        for (const std::string& piece : c.pieces) splitter.Add(piece, take);
        splitter.Finish(take);
        EXPECT_EQ(lines, c.lines) << c.what;
        // After Finish the splitter must not call take again.
        splitter.Add("40 D\n", take);  // after Finish nothing is read
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

// TrimSpaces removes only ' ' at both ends, so a tab and a CR survive. AfterKeyword matches
// case-insensitively at position 0 only and does not check for a word boundary, so "PLAYER" leaves
// "ER".
TEST(BasicLexer, SpacesKeywordsAndNumbers) {
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("\ta\r"), "\ta\r");  // only spaces
    EXPECT_EQ(TrimSpaces("   "), "");

    EXPECT_EQ(AfterKeyword("pLaY#2", "PLAY"), std::optional<std::string_view>("#2"));
    EXPECT_EQ(AfterKeyword("PLAYER", "PLAY"), std::optional<std::string_view>("ER"));
    EXPECT_EQ(AfterKeyword("PLA", "PLAY"), std::nullopt);
    EXPECT_EQ(AfterKeyword(" PLAY", "PLAY"), std::nullopt);

    const struct {
        std::string_view text;
        std::string_view digits;
        int value;
    } numbers[] = {
        {"00123x", "00123", 123},
        {"x1", "", 0},
        {"999999", "999999", 999999},
        // Past the cap the value stops where it first reached it; the digits all stay.
        {"1000000", "1000000", 1000000},
        {"12345678", "12345678", 1234567},
        {"99999999999999999999", "99999999999999999999", 9999999},
    };
    for (const auto& n : numbers) {
        std::size_t position = 0;
        const Number number = ReadNumber(n.text, position);
        EXPECT_EQ(number.digits, n.digits) << n.text;
        EXPECT_EQ(number.value, n.value) << n.text;
        EXPECT_EQ(position, n.digits.size()) << n.text;
    }
}

// Colons inside quotes do not split, and empty statements are kept. The vector is cleared before
// filling. An apostrophe outside a string drops the rest of the line, and a statement that is only
// spaces before it is not kept. A REM at the start of a statement, after spaces and in any case
// (REMARK too), drops that statement and all after it.
TEST(BasicLexer, StatementsStopAtComments) {
    const struct {
        std::string_view line;
        std::vector<std::string_view> statements;
    } cases[] = {
        {"PLAY\"A:B\" : BEEP", {"PLAY\"A:B\" ", " BEEP"}},
        {"A=1::B", {"A=1", "", "B"}},
        {"A=1:", {"A=1", ""}},
        {"", {""}},
        {" A=1 : 'x:y", {" A=1 "}},
        {"A=1'x:y", {"A=1"}},
        {"X$=\"'\"'x", {"X$=\"'\""}},
        {"rem x:y", {}},
        {"A=1: REMARK:B", {"A=1"}},
        {"PLAY \"a'b:c", {"PLAY \"a'b:c"}},  // an open string runs to the end of the line
    };
    for (const auto& c : cases) {
        std::vector<std::string_view> statements = {"left over"};
        SplitStatements(c.line, statements);
        EXPECT_EQ(statements, c.statements) << c.line;
    }
}

// What a reader of the arguments sees, the way the check walks them: "#n " for the device,
// "-" for an empty argument, a quoted string with its closing quote if it has one.
std::string PlayReading(std::string_view text) {
    // Reads the device first. Unreadable, a '#' without digits or not followed by a comma, ends
    // the reading at once.
    PlayArgumentReader reader(text);
    std::string out;
    Number device;
    switch (reader.ReadDevice(device)) {
        case PlayArgumentReader::Device::None: break;
        case PlayArgumentReader::Device::Read: out += "#" + std::string(device.digits) + " "; break;
        case PlayArgumentReader::Device::Unreadable: return "#?";
    }
    while (true) {
        PlayArgument argument;
        // An unquoted, non-empty argument such as A$ is not an argument.
        if (!reader.ReadArgument(argument)) return out + "not an argument: " + std::string(reader.Rest());
        out += argument.quoted ? "\"" + std::string(argument.string) + (argument.closed ? "\"" : "") : "-";
        if (reader.AtEnd()) return out;
        // After a closed string only a comma may follow; anything else is shown as the rest.
        if (!reader.ReadComma()) return out + " then: " + std::string(reader.Rest());
        out += ",";
    }
}

// Spaces around the device, commas and strings are skipped, and device digits keep their leading
// zeros. A trailing comma adds one empty argument, empty text is a single empty argument, and an
// unclosed string runs to the end of the line, commas and all.
TEST(BasicLexer, PlayArguments) {
    const struct {
        std::string_view text;
        std::string_view reading;
    } cases[] = {
        {" #2, \"CDE\" , ,\"R\"", "#2 \"CDE\",-,\"R\""},
        {"#3,\"A\",", "#3 \"A\",-"},
        {"# 0012 ,\"\"", "#0012 \"\""},
        {"#2,", "#2 -"},
        {"\"A\"", "\"A\""},
        {"", "-"},
        {",\"A\"", "-,\"A\""},
        {"#,\"A\"", "#?"},
        {"#2\"A\"", "#?"},
        {"#2 3,\"A\"", "#?"},
        {"#2,\"A,B", "#2 \"A,B"},
        {"#2,\"A\" x", "#2 \"A\" then: x"},
        {"#2,\"A\"\"B\"", "#2 \"A\" then: \"B\""},
        {"#2,A$", "#2 not an argument: A$"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlayReading(c.text), c.reading) << c.text;
}

// A command as "letter accidental number dots tie @position", e.g. "C+ 4 .. & @0".
std::string Shown(const MmlCommand& c) {
    std::string shown(1, c.letter);
    if (c.accidental != 0) shown += c.accidental > 0 ? "+" : "-";
    if (c.number >= 0) shown += " " + std::to_string(c.number);
    if (c.octaveMark) shown += " mark";
    if (c.dots > 0) shown += " " + std::string(c.dots, '.');
    if (c.tied) shown += " &";
    return shown + " @" + std::to_string(c.position) + " '" + std::string(c.written) + "'";
}

// '#' reads as '+'. The written text covers letter, accidental and number but not dots or tie. A
// '&' after a command marks it tied, and a further '&' is a command of its own. UnreadableAt gives
// the first position not read, a space or lowercase letter included: T takes no dot without a
// number, and a digit after '>' is unreadable. With OctaveMarks::Read, O followed by some
// characters reads as a mark with its own number, but "OF" still gives O then F.
TEST(BasicLexer, MmlCommands) {
    const struct {
        std::string_view mml;
        std::vector<std::string> commands;
        std::optional<std::size_t> unreadableAt;
        MmlReader::OctaveMarks marks = MmlReader::OctaveMarks::NotRead;
    } cases[] = {
        {"C&C+&D-", {"C & @0 'C'", "C+ & @2 'C+'", "D- @5 'D-'"}, std::nullopt},
        {"C&", {"C & @0 'C'"}, std::nullopt},
        {"C+&", {"C+ & @0 'C+'"}, std::nullopt},
        {"C#", {"C+ @0 'C#'"}, std::nullopt},
        {"A4..B#64.&E", {"A 4 .. @0 'A4'", "B+ 64 . & @4 'B#64'", "E @10 'E'"}, std::nullopt},
        {"O4>L8.T255V15@63R16..<",
         {"O 4 @0 'O4'", "> @2 '>'", "L 8 . @3 'L8'", "T 255 @6 'T255'", "V 15 @10 'V15'", "@ 63 @13 '@63'",
          "R 16 .. @16 'R16'", "< @21 '<'"},
         std::nullopt},
        {"C&&R&", {"C & @0 'C'", "& @2 '&'", "R @3 'R'", "& @4 '&'"}, std::nullopt},
        {"L.T", {"L . @0 'L'", "T @2 'T'"}, std::nullopt},
        {"C12345678", {"C 1234567 @0 'C12345678'"}, std::nullopt},
        {"", {}, std::nullopt},
        {"x", {}, 0},
        {"C c", {"C @0 'C'"}, 1},
        {"CD\xff", {"C @0 'C'", "D @1 'D'"}, 2},
        {"O5>5", {"O 5 @0 'O5'", "> @2 '>'"}, 3},
        {"T.", {"T @0 'T'"}, 1},
        {"O:", {"O @0 'O'"}, 1},
        {"OA", {"O @0 'O'", "A @1 'A'"}, std::nullopt},
        {"O:OEOAO5OF",
         {"O 10 mark @0 'O:'", "O 21 mark @2 'OE'", "O 17 mark @4 'OA'", "O 5 @6 'O5'", "O @8 'O'", "F @9 'F'"},
         std::nullopt,
         MmlReader::OctaveMarks::Read},
    };
    for (const auto& c : cases) {
        MmlReader reader(c.mml, c.marks);
        std::vector<std::string> commands;
        for (MmlCommand command; reader.Next(command);) commands.push_back(Shown(command));
        EXPECT_EQ(commands, c.commands) << c.mml;
        EXPECT_EQ(reader.UnreadableAt(), c.unreadableAt) << c.mml;
        // ReadMml is checked only against readers that do not read octave marks.
        if (c.marks == MmlReader::OctaveMarks::NotRead) {
            const MmlReading reading = ReadMml(c.mml);
            std::vector<std::string> read;
            for (const MmlCommand& command : reading.commands) read.push_back(Shown(command));
            EXPECT_EQ(read, c.commands) << c.mml;
            EXPECT_EQ(reading.unreadableAt, c.unreadableAt) << c.mml;
        }
    }
}

}  // namespace
