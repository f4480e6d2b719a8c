// Will the program load and play: the check of a program's text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "programcheck.h"
#include "programlines.h"

namespace {

using varnolt::msx::CheckProgramText;
using varnolt::msx::FindingText;
using namespace varnolt::testing;

// Collects the text of each finding in the order CheckProgramText returns them, so each case
// compares whole messages, order included.
std::vector<std::string> Findings(const std::string& program) {
    std::vector<std::string> texts;
    for (const auto& finding : CheckProgramText(program)) texts.push_back(FindingText(finding));
    return texts;
}

TEST(ProgramCheck, EachKindOfFinding) {
    // Each case pairs a program, mostly the converter's header plus PlayLine lines, with the exact
    // findings expected in order. An empty list means the program must pass.
    const struct {
        const char* what;
        std::string program;
        // PlayLine adds 14 characters to a lone string, so 241 A's make a line of 255 and 242 make
        // one of 256. With strings of 255 and 256 the line is 12 + 257 + 1 + 258 = 528. MML
        // positions count from 1 within the string, so in "O0O9L0..." O9 is at character 3.
        std::vector<std::string> findings;
    } cases[] = {
        {"a line of 255 bytes loads whole, one of 256 is cut",
         kHeader + PlayLine(1000, {std::string(241, 'A')}) + PlayLine(1010, {std::string(242, 'A')}),
         {"line 1010: the line is 256 characters long (CR LF not counted); LOAD keeps only the first 255"}},
        {"a PLAY string of 255 characters is taken, one of 256 is not",
         kHeader + PlayLine(1000, {std::string(255, 'A'), std::string(256, 'A')}),
         {"line 1000: the line is 528 characters long (CR LF not counted); LOAD keeps only the first 255",
          "line 1000: PLAY string 2 is 256 characters long; PLAY takes at most 255"}},
        {"values at the edges of their ranges",
         kHeader + PlayLine(1000, {"O1O8L1L64R1R64C1C+64T32T255V0V15@0@63A", "O0O9L0L65R0R65C0C+65T31T256V16@64A"}),
         {"line 1000: PLAY string 2: octave O0 at character 1 is out of range 1-8",
          "line 1000: PLAY string 2: octave O9 at character 3 is out of range 1-8",
          "line 1000: PLAY string 2: length L0 at character 5 is out of range 1-64",
          "line 1000: PLAY string 2: length L65 at character 7 is out of range 1-64",
          "line 1000: PLAY string 2: rest R0 at character 10 is out of range 1-64",
          "line 1000: PLAY string 2: rest R65 at character 12 is out of range 1-64",
          "line 1000: PLAY string 2: note length C0 at character 15 is out of range 1-64",
          "line 1000: PLAY string 2: note length C+65 at character 17 is out of range 1-64",
          "line 1000: PLAY string 2: tempo T31 at character 21 is out of range 32-255",
          "line 1000: PLAY string 2: tempo T256 at character 24 is out of range 32-255",
          "line 1000: PLAY string 2: volume V16 at character 28 is out of range 0-15",
          "line 1000: PLAY string 2: voice @64 at character 31 is out of range 0-63"}},
        {"> and < lead out of range from the octave each string carried over, 4 at first",
         kHeader + PlayLine(1000, {"O8A&", "O1A&", "A"}) + PlayLine(1010, {">A&<A&", "<A&>A&", ">>>>A>A"}),
         {"line 1010: PLAY string 1: '>' at character 1 raises the octave to 9, out of range 1-8",
          "line 1010: PLAY string 2: '<' at character 1 lowers the octave to 0, out of range 1-8",
          "line 1010: PLAY string 3: '>' at character 6 raises the octave to 9, out of range 1-8"}},
        {"the octave marks the converter writes for octaves 0 and 10 to 21",
         kHeader + PlayLine(1000, {"@63T120L60V9O:C&>C&<C&O8C&OED+&O0B&"}),
         {"line 1000: PLAY string 1: octave O: (octave 10) at character 13 is out of range 1-8",
          "line 1000: PLAY string 1: '>' at character 17 raises the octave to 11, out of range 1-8",
          "line 1000: PLAY string 1: '<' at character 20 lowers the octave to 10, out of range 1-8",
          "line 1000: PLAY string 1: octave OE (octave 21) at character 27 is out of range 1-8",
          "line 1000: PLAY string 1: octave O0 at character 32 is out of range 1-8"}},
        {"lines that cannot be read",
         kHeader + "PLAY#2,\"A\"\r\n65529 END\r\n65530 END\r\n1000\tPLAY#2,\"A\"\r\n1010 A=1:PRINT \"HI\"\r\n"
                   "1020 TO 5\r\n",
         {"physical line 4: no line number at the start of the line",
          "physical line 6: line number 65530 is out of range 0-65529",
          "line 1000: control byte \\x09 at character 5: LOAD may not read the line as it stands",
          // BASIC the converter never writes, and what is no statement at all.
          "line 1010: statement 2: 'PRINT \"HI\"' is not a statement a converted program holds",
          "line 1020: cannot read the statement 'TO 5'"}},
        {"PLAY statements that cannot be read (the last line has no CR LF)",
         "1000 PLAY#2,\"A\",B$\r\n1010 PLAY#2,\"A\r\n1020 PLAY#2,\"A\",\r\n1030 PLAY#2\r\n1040 PLAY#2,\"A\"B",
         {"line 1000: PLAY string 2 is not a quoted string: 'B$' cannot be checked",
          "line 1010: PLAY string 1 has no closing quote",
          "line 1020: a comma ends the PLAY statement, with no string after it",
          "line 1030: cannot read the PLAY statement: '#' is not followed by a device number and a comma",
          "line 1040: PLAY string 1 is followed by 'B' where a comma or the end of the statement belongs"}},
        {"MML that cannot be read; after it the octave is not followed",
         PlayLine(1000, {"V&A&&", "O&>>>>>A", "c", "N5O9"}),
         {"line 1000: PLAY string 1: 'V' at character 1 has no number",
          "line 1000: PLAY string 1: '&' at character 2 does not follow a note",
          "line 1000: PLAY string 1: '&' at character 5 does not follow a note",
          "line 1000: PLAY string 2: 'O' at character 1 has no octave number",
          "line 1000: PLAY string 2: '&' at character 2 does not follow a note",
          // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, split to fit the line
          "line 1000: PLAY string 3: 'c' at character 1 is not an MML command this check reads; the rest of the string is "
          "not checked",
          "line 1000: PLAY string 4: 'N' at character 1 is not an MML command this check reads; the rest of the string is "
          "not checked"}},
        {"lines a person may add, read and found clean",
         kHeader + "5 REM made with varnolt: \"x\r\n"
                   "   \r\n"
                   "40 DEFINT A-Z:DIM A(3),B$(2,3):LET X=3:A(1)=X+1 ' PLAY \"O9\"\r\n"
                   "50 call music:beep:GOSUB 100:GOTO 10\r\n"
                   "60 PLAY \"O5A4.\",,\"T255\":RETURN\r\n"
                   "70 play #2,\"O8A\":BEEP:PLAY#2,\">A\":END\r\n"
                   "\x1a"
                   "after the end mark: O9\r\n",
         {}},
    };
    // Each case also runs through ProgramTextChecker, fed in pieces of 1 and then 7 characters,
    // and must give the same findings. Pieces of 1 split every CR LF pair and every line, so
    // whatever the checker keeps between Add calls must read them as the whole text would be read.
    for (const auto& c : cases) {
        EXPECT_EQ(Findings(c.program), c.findings) << c.what;
        // As read from a file: pieces that split lines, CR LF pairs and the end mark.
        for (const std::size_t pieceSize : {1, 7}) {
            // A new checker for each piece size, so no line or octave read for one size carries
            // into the next.
            varnolt::msx::ProgramTextChecker checker;
            // substr stops at the end of the text, so when the size is not a multiple of 7 the
            // last piece is shorter. Finish is called only once every piece has been added.
            for (std::size_t i = 0; i < c.program.size(); i += pieceSize) checker.Add(c.program.substr(i, pieceSize));
            std::vector<std::string> texts;
            for (const auto& finding : checker.Finish()) texts.push_back(FindingText(finding));
            EXPECT_EQ(texts, c.findings) << c.what << ", in pieces of " << pieceSize;
        }
    }
}

// The converter's own output must give no finding, including a program of the header alone and the
// example file read from disk.
TEST(ProgramCheck, TheConvertersProgramsAreClean) {
    const std::string programs[] = {
        kHeader +
            "1000 PLAY#2,\"@63T120L60V12O4A&A&>A&V10<A+&O2D&R60\",\"@63T120L60R20V8O4C&R30\","
            "\"@63T120L60V5O3E&F&V6F+&R60F+&R60\"\r\n"
            "1010 PLAY#2,\"V15O5C+&R12\",\"R10\",\">F+&R12\"\r\n",
        kHeader +
            "1000 PLAY#2,\"@63T240L60V15O4A&R12\",\"@63T240L60V9O5E&R12\",\"@63T240L60V3O3A&R12\","
            "\"@63T240L60R10\",\"@63T240L60V12O5A+&R12\"\r\n",
        kHeader,
        ReadFile(VARNOLT_EXAMPLES_DIR "/glide.txt"),
    };
    // On failure the whole program is printed, to show which of the four gave findings.
    for (const std::string& program : programs) EXPECT_EQ(Findings(program), std::vector<std::string>{}) << program;
}

}  // namespace
