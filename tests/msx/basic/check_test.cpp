// Will the program load and play: varnolt check, and the same check after convert.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "process.h"
#include "programcheck.h"
#include "programscore.h"
#include "registerstream.h"

namespace {

using varnolt::msx::CheckProgramText;
using varnolt::msx::FindingText;
using namespace varnolt::testing;

const std::string kHeader =
    "10 _MUSIC(1,0,1,1,1,1,1)\r\n"
    "20 DEFINTT:DIMT(15):T(8)=&H3F22:T(9)=&HF0:T(12)=&H22:T(13)=&HFF0\r\n"
    "30 _VOICE COPY(T,@63)\r\n";

std::vector<std::string> Findings(const std::string& program) {
    std::vector<std::string> texts;
    for (const auto& finding : CheckProgramText(program)) texts.push_back(FindingText(finding));
    return texts;
}

// A statement line as the converter writes it; with one string, 14 bytes more than the string.
std::string PlayLine(int number, const std::vector<std::string>& strings) {
    std::string line = std::to_string(number) + " PLAY#2,";
    for (const std::string& mml : strings) line += "\"" + mml + "\",";
    line.back() = '\r';
    return line + "\n";
}

TEST(ProgramCheck, EachKindOfFinding) {
    const struct {
        const char* what;
        std::string program;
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
         kHeader + "PLAY#2,\"A\"\r\n65529 END\r\n65530 END\r\n1000\tPLAY#2,\"A\"\r\n1010 A=1:PRINT \"HI\"\r\n",
         {"physical line 4: no line number at the start of the line",
          "physical line 6: line number 65530 is out of range 0-65529",
          "line 1000: control byte \\x09 at character 5: LOAD may not read the line as it stands",
          "line 1010: statement 2: cannot read the statement 'PRINT \"HI\"'"}},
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
    for (const auto& c : cases) {
        EXPECT_EQ(Findings(c.program), c.findings) << c.what;
        // As read from a file: pieces that split lines, CR LF pairs and the end mark.
        for (const std::size_t pieceSize : {1, 7}) {
            varnolt::msx::ProgramTextChecker checker;
            for (std::size_t i = 0; i < c.program.size(); i += pieceSize) checker.Add(c.program.substr(i, pieceSize));
            std::vector<std::string> texts;
            for (const auto& finding : checker.Finish()) texts.push_back(FindingText(finding));
            EXPECT_EQ(texts, c.findings) << c.what << ", in pieces of " << pieceSize;
        }
    }
}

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
    for (const std::string& program : programs) EXPECT_EQ(Findings(program), std::vector<std::string>{}) << program;
}

ProcessResult Varnolt(const ScratchFolder& folder, const std::vector<std::string>& arguments, bool oneStream = false) {
    ProcessOptions options{folder.Path().string(), RLIM_INFINITY, 10};
    options.stderrIntoStdout = oneStream;
    options.locale = "C";  // the system's reasons in English
    return varnolt::testing::RunVarnolt(arguments, options);
}

TEST(VarnoltCheck, OneLinePerFindingAndTheExitStatus) {
    ScratchFolder folder;
    WriteFile(folder / "clean.txt", ReadFile(VARNOLT_EXAMPLES_DIR "/glide.txt"));
    WriteFile(folder / "high.txt", kHeader + PlayLine(1000, {"O9A"}) + "PLAY#2,\"A\"\r\n" + PlayLine(1010, {"V16A"}));
    ASSERT_EQ(::mkfifo((folder / "fifo.txt").c_str(), 0600), 0);
    // Read in several pieces, its last line counted on from the first piece.
    std::string longProgram = kHeader;
    for (int line = 0; line < 1500; ++line) longProgram += PlayLine(1000 + line, {"A&"});
    WriteFile(folder / "long.txt", longProgram + PlayLine(2500, {"V16A"}));
    // A text at its start, as far as anything reads before the size.
    WriteFile(folder / "huge.txt", std::string(8192, ' '));
    std::filesystem::resize_file(folder / "huge.txt", 16 * 1024 * 1024 + 1);

    const ProcessResult clean = Varnolt(folder, {"check", "clean.txt"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "");
    EXPECT_EQ(clean.err, "");

    // A FIFO is refused at once, not waited on.
    const ProcessResult run =
        Varnolt(folder, {"check", "high.txt", "clean.txt", "missing.txt", "fifo.txt", "long.txt", "huge.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "high.txt:4: line 1000: PLAY string 1: octave O9 at character 1 is out of range 1-8\n"
              "high.txt:5: no line number at the start of the line\n"
              "high.txt:6: line 1010: PLAY string 1: volume V16 at character 1 is out of range 0-15\n"
              "long.txt:1504: line 2500: PLAY string 1: volume V16 at character 1 is out of range 0-15\n");
    EXPECT_EQ(run.err,
              "missing.txt: cannot check: cannot open: No such file or directory\n"
              "fifo.txt: cannot check: not a regular file\n"
              "huge.txt: cannot check: larger than 16 MiB, which no program text is\n");

    // The example in a machine with less memory: 1,608 bytes once loaded and run, of which
    // the array T takes the last 40.
    const ProcessResult small = Varnolt(folder, {"check", "--memory", "1607", "clean.txt"});
    EXPECT_EQ(small.status, 1);
    EXPECT_EQ(small.out,
              "clean.txt:2: line 20: RUN stops here, out of memory: the program needs 1608 bytes, 1 more than the "
              "1607 bytes free given by --memory; fewer channels, --unit 15 or a shorter part (--start/--duration in "
              "analyse) make it fit\n");
    EXPECT_EQ(Varnolt(folder, {"check", "--memory", "1608", "clean.txt"}).status, 0);

    const std::vector<std::string> usageErrors[] = {{"check"},
                                                    {"check", "--all", "high.txt"},
                                                    {"check", "--memory", "0", "clean.txt"},
                                                    {"check", "--memory", "65536", "clean.txt"},
                                                    {"check", "--memory", "22k", "clean.txt"}};
    for (const auto& arguments : usageErrors) {
        const ProcessResult usage = Varnolt(folder, arguments);
        EXPECT_EQ(usage.status, 2) << arguments.back();
        EXPECT_EQ(usage.out, "");
        EXPECT_NE(usage.err.find("usage: varnolt check [--memory BYTES] FILE...\n"), std::string::npos) << usage.err;
    }
    EXPECT_NE(Varnolt(folder, {"check", "--memory", "22k", "clean.txt"})
                  .err.find("--memory must be a whole number from 1 to 65535, not '22k'"),
              std::string::npos);
    const ProcessResult help = Varnolt(folder, {"check", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: varnolt check [--memory BYTES] FILE...\n", 0), 0u);
    EXPECT_NE(help.out.find(" " + std::to_string(varnolt::msx::kFreeBytesAfterMusic) + " bytes"), std::string::npos);
    EXPECT_NE(Varnolt(folder, {"--help"}).out.find("\n       varnolt check [--memory BYTES] FILE...\n"),
              std::string::npos);
}

// The unsplit form of a program: each statement numbered N + 5 joined to statement N.
std::string JoinedStatements(const std::string& program) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < program.size();) {
        const std::size_t end = program.find("\r\n", start);
        lines.push_back(program.substr(start, end - start));
        start = end + 2;
    }
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (i + 1 < lines.size() && std::stoi(lines[i + 1]) == std::stoi(line) + 5) {
            // "...","a","b" and "c","d","e": each string of the second appended to its partner.
            const std::string second = lines[++i];
            std::size_t from = second.find('"');
            std::size_t at = line.find('"');
            while (from != std::string::npos) {
                const std::size_t fromEnd = second.find('"', from + 1);
                const std::size_t atEnd = line.find('"', at + 1);
                line.insert(atEnd, second.substr(from + 1, fromEnd - from - 1));
                at = line.find('"', line.find('"', at + 1) + 1);
                from = second.find('"', fromEnd + 1);
            }
        }
        joined += line + "\r\n";
    }
    return joined;
}

TEST(VarnoltCheck, ConvertSplitsALineTooLongForLoadAndThePreviewPlaysItUnchanged) {
    ScratchFolder folder;
    // Line 1010 starts on the note it ends on: its second half is right only if each
    // channel's volume and octave carry over the split.
    WriteFile(folder / "busy.dat", BusyFrames());

    const ProcessResult converted = Varnolt(folder, {"convert", "--channels", "5", "busy.dat"});
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.out, "busy.dat \u2192 busy.txt: done, 7 lines, 747 bytes, 0.4 s on 5 channels\n");
    EXPECT_EQ(converted.err, "");
    const std::string program = ReadFile(folder / "busy.txt");
    EXPECT_NE(program.find("\r\n1000 PLAY#2,\"@63T120L60V15O2C+&V13O4C+&V11O6C+&\",\""), std::string::npos);
    EXPECT_NE(program.find("\r\n1005 PLAY#2,\"V15O8C+&V13O3C+&V15<C+&\",\""), std::string::npos);
    EXPECT_NE(program.find("\r\n1015 PLAY#2,\"V13O3C+&V15<C+&V13O4C+&\",\""), std::string::npos);
    EXPECT_EQ(CheckProgramText(program).size(), 0u);

    // The same notes as one statement per six frames: the preview plays both alike.
    const std::string joined = JoinedStatements(program);
    ASSERT_NE(joined, program);
    // ...which is what one statement of six frames holds, the volume and octave carried over.
    std::string lines = "\r\n1000 PLAY#2";
    for (int k = 0; k < 5; ++k) lines += ",\"@63T120L60V15O2C+&V13O4C+&V11O6C+&V15O8C+&V13O3C+&V15<C+&\"";
    lines += "\r\n1010 PLAY#2";
    for (int k = 0; k < 5; ++k) lines += ",\"V13O4C+&V11O6C+&V15O8C+&V13O3C+&V15<C+&V13O4C+&\"";
    EXPECT_NE(joined.find(lines + "\r\n"), std::string::npos) << joined;
    const varnolt::msx::ProgramScore split = varnolt::msx::ScoreOfProgram(program, 3600);
    const varnolt::msx::ProgramScore whole = varnolt::msx::ScoreOfProgram(joined, 3600);
    EXPECT_TRUE(split.problems.empty());
    EXPECT_TRUE(whole.problems.empty());
    EXPECT_EQ(varnolt::msx::RenderScore(split.channels, 8000), varnolt::msx::RenderScore(whole.channels, 8000));
}

}  // namespace
