// varnolt.exe under Wine against varnolt on Linux: the rows of the outcome table a Windows
// machine can hold give the same lines, exit status and files, and what only Windows has
// (a file another program holds open, a read-only file, names in any script, paths past
// 260 characters) keeps the same promises. The Windows build is VARNOLT_WINDOWS_BUILD.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "childprocess.h"
#include "fixtures.h"
#include "outcomecases.h"

namespace {

using namespace varnolt::testing;

std::string WindowsBuild() {
    const char* build = std::getenv("VARNOLT_WINDOWS_BUILD");
    return build == nullptr ? std::string() : build;
}

// Skips, saying why, where there is no Windows build to run.
#define REQUIRE_WINDOWS_BUILD()                                                                                     \
    do {                                                                                                            \
        if (WindowsBuild().empty() || !std::filesystem::exists(WindowsBuild() + "/varnolt.exe")) {                  \
            GTEST_SKIP() << "no varnolt.exe: VARNOLT_WINDOWS_BUILD names no Windows build (ctest --preset windows " \
                            "runs this with one)";                                                                  \
        }                                                                                                           \
    } while (false)

ProcessResult UnderWine(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    std::vector<std::string> command = {VARNOLT_WINE_RUN};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProcess(command, options);
}

ProcessResult WindowsVarnolt(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    std::vector<std::string> command = {WindowsBuild() + "/varnolt.exe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return UnderWine(command, options);
}

// The line up to the system's reason, which each system words its own way.
std::string UpToTheReason(const std::string& line, bool hasReason) {
    if (!hasReason) return line;
    const std::size_t reason = line.rfind(": ");
    return reason == std::string::npos ? line : line.substr(0, reason);
}

// Kinds of input a Windows program meets the same way: FIFOs, symbolic links and flock
// are POSIX's.
bool WindowsHasIt(const OutcomeCase& c) {
    switch (c.kind) {
        case InputKind::File:
        case InputKind::Missing:
        case InputKind::Folder:
        case InputKind::OutputIsFolder:
        case InputKind::ReadOnlyFolder: return c.commandCanSay;
        default: return false;
    }
}

std::vector<OutcomeCase> WindowsOutcomeCases() {
    std::vector<OutcomeCase> rows;
    for (const OutcomeCase& c : OutcomeCases()) {
        if (WindowsHasIt(c)) rows.push_back(c);
    }
    return rows;
}

class WindowsOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(WindowsOutcome, SameLineStatusAndFilesAsOnLinux) {
    REQUIRE_WINDOWS_BUILD();
    const OutcomeCase& c = GetParam();
    const std::vector<std::string> arguments = {
        "convert",    "--volume=" + c.volume,     "--unit",  std::to_string(c.unit),
        "--channels", std::to_string(c.channels), c.pathText};
    // Wine takes the names it passes on in the locale's encoding: UTF-8, not ASCII.
    for (const std::string locale : {"ja_JP.UTF-8", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        OutcomeSetUp linuxSetUp(c);
        if (const std::string why = linuxSetUp.Unavailable(); !why.empty()) GTEST_SKIP() << why;
        ProcessOptions options{linuxSetUp.Folder().Path().string()};
        options.locale = locale;
        const ProcessResult onLinux = RunVarnolt(arguments, options);
        const std::string linuxProgram = linuxSetUp.ExpectOnlyTheProgramChanged();

        OutcomeSetUp windowsSetUp(c);
        options.folder = windowsSetUp.Folder().Path().string();
        const ProcessResult onWindows = WindowsVarnolt(arguments, options);
        EXPECT_EQ(onWindows.status, onLinux.status);
        EXPECT_EQ(onWindows.out, onLinux.out);
        const bool hasReason = c.expected.systemError != 0;
        EXPECT_EQ(UpToTheReason(onWindows.err, hasReason), UpToTheReason(onLinux.err, hasReason));
        if (hasReason) {
            EXPECT_GT(onWindows.err.size(), onLinux.err.rfind(": ") + 3) << "no reason: " << onWindows.err;
        }
        EXPECT_EQ(windowsSetUp.ExpectOnlyTheProgramChanged(), linuxProgram);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsOutcome, ::testing::ValuesIn(WindowsOutcomeCases()), CaseName);

// The outcome's line up to the system's reason, which follows it.
void ExpectRefusal(const ProcessResult& run, const std::string& line) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with(line + ": ") && run.err.size() > line.size() + 3) << run.err;
}

TEST(WindowsOnly, AFileAnotherProgramHoldsOpenForWritingIsRefused) {
    REQUIRE_WINDOWS_BUILD();
    ScratchFolder folder;
    WriteFile(folder / "x.dat", FadingTone());
    WriteFile(folder / "x.txt", kEarlierProgram);
    ProcessOptions options{folder.Path().string()};
    options.locale = "C";
    const ProcessResult run = UnderWine(
        {WindowsBuild() + "/holdopen.exe", "x.dat", WindowsBuild() + "/varnolt.exe", "convert", "x.dat"}, options);
    ExpectRefusal(run, "x.dat: cannot open the file");
    EXPECT_EQ(ReadFile(folder / "x.txt"), kEarlierProgram);
    // Once it is let go, the same file converts.
    EXPECT_EQ(WindowsVarnolt({"convert", "x.dat"}, options).status, 0);
}

TEST(WindowsOnly, AReadOnlyProgramIsNotReplacedAndNothingIsLeftBehind) {
    REQUIRE_WINDOWS_BUILD();
    ScratchFolder folder;
    WriteFile(folder / "x.dat", FadingTone());
    WriteFile(folder / "x.txt", kEarlierProgram);
    // Wine shows a file without write permission as read-only, whoever runs it.
    ASSERT_EQ(::chmod((folder / "x.txt").c_str(), 0444), 0);
    const FolderState before = StateOf(folder.Path());
    ProcessOptions options{folder.Path().string()};
    options.locale = "C";
    ExpectRefusal(WindowsVarnolt({"convert", "x.dat"}, options), "x.dat \u2192 x.txt: cannot create the file");
    EXPECT_EQ(StateOf(folder.Path()), before);
}

// The same bytes and line as Linux gives for an input at this relative name.
void ExpectSameAsLinux(const std::string& name) {
    const std::string output = name.substr(0, name.size() - 4) + ".txt";
    std::string programs[2];
    std::string lines[2];
    for (int side = 0; side < 2; ++side) {
        ScratchFolder folder;
        std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
        WriteFile(folder / name, FadingTone());
        ProcessOptions options{folder.Path().string()};
        options.locale = "C.UTF-8";
        const ProcessResult run = side == 0 ? RunVarnolt({"convert", name}, options)
                                            : WindowsVarnolt({"convert", name}, options);
        EXPECT_EQ(run.status, 0) << run.err;
        lines[side] = run.out;
        programs[side] = ReadFile(folder / output);
    }
    EXPECT_TRUE(lines[1].starts_with(name + " \u2192 " + output + ": done, ")) << lines[1];
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(programs[1], programs[0]);
    EXPECT_FALSE(programs[1].empty());
}

// vgm and rom take a program here; a recording needs the audio libraries, which this build
// lacks, and says so.
TEST(WindowsOnly, VgmAndRomOfARecordingSayWhatTheyNeed) {
    REQUIRE_WINDOWS_BUILD();
    ScratchFolder folder;
    WriteFile(folder / "x.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
    WriteFile(folder / "x.dat", FadingTone());
    ProcessOptions options{folder.Path().string()};
    options.locale = "C";
    ASSERT_EQ(WindowsVarnolt({"convert", "x.dat"}, options).status, 0);
    for (const std::string command : {"vgm", "rom"}) {
        const ProcessResult recording = WindowsVarnolt({command, "x.wav"}, options);
        EXPECT_EQ(recording.status, 1);
        EXPECT_EQ(recording.err, "varnolt: " + command +
                                     " of a recording needs the audio libraries (libsndfile, FFTW), which this "
                                     "Windows build lacks\n");
        EXPECT_EQ(WindowsVarnolt({command, "x.txt"}, options).status, 0) << command;
    }
}

TEST(WindowsOnly, NamesInAnyScript) {
    REQUIRE_WINDOWS_BUILD();
    ExpectSameAsLinux("音声.dat");
    ExpectSameAsLinux("Ωμέγα/гласс \U0001F3B5.dat");
}

TEST(WindowsOnly, PathsLongerThan260Characters) {
    REQUIRE_WINDOWS_BUILD();
    const std::string part(60, 'p');
    const std::string name = part + "/" + part + "/" + part + "/" + part + "/" + part + "/x.dat";
    ASSERT_GT(name.size(), 300u);
    ExpectSameAsLinux(name);
}

}  // namespace
