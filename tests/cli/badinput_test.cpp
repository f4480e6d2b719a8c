// Every outcome through the real command (the table of outcomecases.h), and the faults
// the table cannot set up: its message, and that no output appears and no earlier one changes.
#include <locale.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <utility>

#include "childprocess.h"
#include "fixtures.h"
#include "outcomecases.h"

namespace {

using namespace varnolt::testing;

const std::string kEarlier = varnolt::testing::kEarlierProgram;
const std::string kCannotCreate = "x.dat → x.txt: ファイルを作成できませんでした: ";

// "1,365"
std::string Grouped(std::int64_t value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits = digits.substr(0, at) + "," + digits.substr(at);
    return digits;
}

// strerror as a program in that locale says it.
std::string SystemReason(int error, const std::string& locale) {
    const locale_t in = ::newlocale(LC_ALL_MASK, locale.c_str(), nullptr);
    std::string reason = ::strerror_l(error, in);
    ::freelocale(in);
    return reason;
}

void Write(const ScratchFolder& folder, const std::string& bytes) { WriteFile(folder / "x.dat", bytes); }

// The command: its one line, on stdout for a success and on stderr otherwise, its exit
// status, and the program written exactly when the conversion is done.
class CommandOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(CommandOutcome, PrintsItsLineAndWritesOnlyOnSuccess) {
    const OutcomeCase& c = GetParam();
    // In a Japanese locale the dialog's words; in the C locale English.
    for (const std::string locale : {"ja_JP.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        OutcomeSetUp setUp(c);
        if (const std::string why = setUp.Unavailable(); !why.empty()) GTEST_SKIP() << why;
        ProcessOptions options{setUp.Folder().Path().string(), RLIM_INFINITY, 10};
        options.locale = locale;
        const ProcessResult run =
            varnolt::testing::RunVarnolt({"convert", "--volume=" + c.volume, "--unit", std::to_string(c.unit),
                                          "--channels", std::to_string(c.channels), c.pathText},
                                         options);
        const bool english = locale == "C";
        const bool refused = c.refusedAt.first != 0;
        const bool succeeded = c.expected.Succeeded() && !refused;
        EXPECT_EQ(run.status, succeeded ? 0 : 1);
        if (succeeded) {
            // "x.dat → x.txt: " and the outcome with what the program holds, in either language.
            const std::string names = c.pathText + " \u2192 " + c.output + ": ";
            const std::string program = ReadFile(setUp.Folder() / c.output);
            const std::string lines = Grouped(std::count(program.begin(), program.end(), '\n'));
            const std::string bytes = Grouped(static_cast<std::int64_t>(program.size()));
            const std::string channels = std::to_string(c.channels);
            const auto [start, end] = english ? std::pair{names + "done, " + lines + " lines, " + bytes + " bytes, ",
                                                          " s on " + channels + " channels\n"}
                                              : std::pair{names + "終了しました（" + lines + " 行、" + bytes +
                                                              " バイト、" + channels + " チャンネルで ",
                                                          " 秒）\n"};
            EXPECT_TRUE(run.out.starts_with(start)) << run.out;
            EXPECT_TRUE(run.out.ends_with(end)) << run.out;
            EXPECT_EQ(run.err, "");
        } else if (refused) {
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, MemoryRefusal(c.refusedAt.first, c.refusedAt.second, !english));
        } else {
            // "x.dat: " ("x.dat → x.txt: " where the program cannot be written) and the
            // outcome, and the system's reason where it refused.
            const bool writing = c.expected.kind == varnolt::OutcomeKind::CannotCreate;
            std::string line = c.pathText + (writing ? " \u2192 " + c.output : "") + ": " +
                               (english ? varnolt::OutcomeText(c.expected) : JapaneseOutcomeText(c.expected));
            if (c.expected.systemError != 0) line += ": " + SystemReason(c.expected.systemError, locale);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, line + "\n");
        }
        // Refused at once and without reading: no hang on a FIFO, no large file in memory.
        EXPECT_LT(run.seconds, 2.0);
        // A child's peak counts this process's pages until the exec; under AddressSanitizer
        // this process alone comes near the bound.
#ifndef __SANITIZE_ADDRESS__
        EXPECT_LT(run.maxRssKb, 64 * 1024);
#endif
        setUp.ExpectOnlyTheProgramChanged();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CommandOutcome, ::testing::ValuesIn(varnolt::testing::CommandOutcomeCases()), CaseName);

TEST(BadInput, ASparseHugeFileIsRefusedWithoutBeingRead) {
    ScratchFolder folder;
    MakeSparseFile(folder / "x.dat", std::uintmax_t{3} << 30);
    const ProcessResult run =
        RunProcess({VARNOLT_COMMAND, "convert", "x.dat"}, {folder.Path().string(), RLIM_INFINITY, 10});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "x.dat: データが大き過ぎます\n");
    EXPECT_LT(run.seconds, 2.0);
    EXPECT_LT(run.maxRssKb, 64 * 1024);
    EXPECT_FALSE(std::filesystem::exists(folder / "x.txt"));
}

// A failing write names the file even when it is the only one, and keeps the earlier output.
TEST(BadInput, AWriteThatFailsMidwayNamesTheFile) {
    ScratchFolder folder;
    WriteFile(folder / "x.txt", kEarlier);
    AnalysisFileBuilder builder;
    Write(folder, builder.Frames(600, 30000, 4400).Trailer(30).Bytes());
    ProcessOptions options{folder.Path().string(), 4096, 10};
    options.locale = "C";  // the system's reason in English
    const ProcessResult run = RunProcess({VARNOLT_COMMAND, "convert", "x.dat"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "x.dat \u2192 x.txt: cannot write the program text: File too large\n");
    EXPECT_EQ(ReadFile(folder / "x.txt"), kEarlier);
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "x.dat" || name == "x.txt") << "left " << name;
    }
}

}  // namespace

namespace {

// What the folder's and the file's permissions allow another user, here nobody.
TEST(BadInput, AnOutputTheUserMayNotReplaceIsLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the command as another user";
    const uid_t nobody = 65534;
    // A copy nobody can run, wherever the build folder lies (/root is closed to others).
    ScratchFolder bin;
    ::chmod(bin.Path().c_str(), 0755);
    const std::string command = bin / "varnolt";
    std::filesystem::copy_file(VARNOLT_COMMAND, command);
    // Its Japanese beside it, as in the build folder.
    std::filesystem::copy(std::filesystem::path(VARNOLT_COMMAND).parent_path() / "locale", bin / "locale",
                          std::filesystem::copy_options::recursive);
    struct Case {
        const char* what;
        mode_t folderMode;
        bool earlierOutput;  // root's x.txt, mode 0644 or 0666
        mode_t outputMode;
        std::string err;
        std::string out;  // how stdout begins; nothing at all where empty
    } cases[] = {
        // Refused by the file's permission, by the folder's when the temporary file is made,
        // and by the sticky folder's rule when it is renamed over root's.
        {"root's read-only output", 0777, true, 0644, kCannotCreate + SystemReason(EACCES, "ja_JP.UTF-8") + "\n", ""},
        {"writable output in a folder nobody may write", 0755, true, 0666,
         kCannotCreate + SystemReason(EACCES, "ja_JP.UTF-8") + "\n", ""},
        {"root's output in a sticky folder", 01777, true, 0666,
         kCannotCreate + SystemReason(EPERM, "ja_JP.UTF-8") + "\n", ""},
        {"new output in an open folder", 0777, false, 0, "", "x.dat \u2192 x.txt: 終了しました（"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        Write(folder, FadingTone());
        if (c.earlierOutput) {
            WriteFile(folder / "x.txt", kEarlier);
            ::chmod((folder / "x.txt").c_str(), c.outputMode);
        }
        ::chmod(folder.Path().c_str(), c.folderMode);
        varnolt::testing::ProcessOptions options{folder.Path().string()};
        options.userId = nobody;
        const ProcessResult run = RunProcess({command, "convert", "x.dat"}, options);
        EXPECT_EQ(run.err, c.err) << c.what;
        EXPECT_TRUE(c.out.empty() ? run.out.empty() : run.out.starts_with(c.out)) << c.what << ": " << run.out;
        if (c.earlierOutput) {
            EXPECT_EQ(ReadFile(folder / "x.txt"), kEarlier) << c.what;
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "x.dat" || name == "x.txt") << c.what << " left " << name;
        }
    }
}

}  // namespace
