// Will the program load and play: varnolt check, and the same check after convert.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "childprocess.h"
#include "fixtures.h"
#include "msxmusic.h"
#include "programcheck.h"
#include "programlines.h"
#include "programscore.h"
#include "registerstream.h"

namespace {

using varnolt::msx::CheckProgramText;
using namespace varnolt::testing;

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
              "analyse) make it fit; varnolt rom makes a cartridge of it, which has no such limit\n");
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
