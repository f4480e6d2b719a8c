// The commands that write a file of their own (analyse, preview, plot, vgm, rom) and what
// is already at their output: their own kind is replaced, anything else of value only
// with --force, the input never.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "childprocess.h"
#include "fixtures.h"

namespace {

using namespace varnolt::testing;

ProcessResult English(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
    ProcessOptions options{folder.Path().string()};
    options.locale = "C";
    return RunVarnolt(arguments, options);
}

std::string Tone() {
    AnalysisFileBuilder builder;
    for (int f = 0; f < 20; ++f) {
        builder.Frame({{{20000, 4400 + 37 * f}, {9000, 6600}, {4000, 2200}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}});
    }
    return builder.Trailer(30).Bytes();
}

TEST(VarnoltCommand, OutputReplacesItsOwnKindOnlyUnlessForced) {
    ScratchFolder folder;
    WriteFile(folder / "in.dat", Tone());
    // Its program, and a recording of that: what the others take.
    ASSERT_EQ(English(folder, {"convert", "in.dat"}).status, 0);
    ASSERT_EQ(English(folder, {"preview", "--rate", "8000", "-o", "in.wav", "in.txt"}).status, 0);

    const struct Command {
        std::string name;
        std::string input;
        std::string kind;  // what it writes, as its refusal says
    } commands[] = {
        {"analyse", "in.wav", "an analysis file"},  {"preview", "in.txt", "a recording (WAV)"},
        {"plot", "in.dat", "an SVG picture"},       {"vgm", "in.txt", "a VGM file"},
        {"rom", "in.txt", "a cartridge ROM image"},
    };
    const struct Existing {
        std::string what;
        std::optional<std::string> bytes;  // none: no file there
        std::string replacedBy;            // the command whose own kind it is
    } existing[] = {
        {"a recording (WAV)", ReadFile(folder / "in.wav"), "preview"},
        {"an analysis file", Tone(), "analyse"},
        {"a program text", "10 BEEP\r\n", ""},
        {"an SVG picture", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n", "plot"},
        {"a VGM file", "Vgm " + std::string(60, '\0'), "vgm"},
        {"a cartridge ROM image", "AB" + std::string(16382, '\0'), "rom"},
        {"binary data", std::string("\x01\x02\x00\xff", 4) + std::string(100, 'x'), ""},
        {"an empty file", "", "any"},
        {"no file", std::nullopt, "any"},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        // What it writes where nothing is: what every replacement must write too.
        std::filesystem::remove(folder / "fresh");
        const ProcessResult fresh = English(folder, {command.name, "-o", "fresh", command.input});
        ASSERT_EQ(fresh.status, 0) << fresh.err;
        const std::string written = ReadFile(folder / "fresh");
        // Run again, it replaces what it wrote: its own output is told as its kind.
        const ProcessResult again = English(folder, {command.name, "-o", "fresh", command.input});
        EXPECT_EQ(again.status, 0) << again.err;
        for (const Existing& file : existing) {
            for (const bool force : {false, true}) {
                SCOPED_TRACE(file.what + (force ? " --force" : ""));
                std::filesystem::remove(folder / "out");
                if (file.bytes) WriteFile(folder / "out", *file.bytes);
                std::vector<std::string> arguments{command.name, "-o", "out", command.input};
                if (force) arguments.insert(arguments.begin() + 1, "--force");
                const ProcessResult run = English(folder, arguments);
                if (force || file.replacedBy == command.name || file.replacedBy == "any") {
                    EXPECT_EQ(run.status, 0) << run.err;
                    EXPECT_EQ(ReadFile(folder / "out"), written);
                } else {
                    EXPECT_EQ(run.status, 1);
                    EXPECT_EQ(run.out, "");
                    EXPECT_EQ(run.err, "out: not replaced: it is " + file.what + ", not " + command.kind +
                                           "; give --force to replace it\n");
                    EXPECT_EQ(ReadFile(folder / "out"), *file.bytes);
                }
            }
        }
        // The input itself, --force or not.
        const std::string input = ReadFile(folder / command.input);
        for (const std::string force : {"", "--force"}) {
            std::vector<std::string> arguments{command.name, "-o", command.input, command.input};
            if (!force.empty()) arguments.push_back(force);
            const ProcessResult run = English(folder, arguments);
            EXPECT_EQ(run.status, 1) << force;
            EXPECT_NE(run.err.find(" would replace "), std::string::npos) << force << run.err;
            EXPECT_EQ(ReadFile(folder / command.input), input) << force;
        }
    }

    // Without -o too: what stands at the name it chooses is kept.
    WriteFile(folder / "in.vgm", "10 BEEP\r\n");
    EXPECT_EQ(English(folder, {"vgm", "in.txt"}).status, 1);
    EXPECT_EQ(ReadFile(folder / "in.vgm"), "10 BEEP\r\n");

    // In Japanese.
    const ProcessResult japanese = RunVarnolt({"analyse", "-o", "in.txt", "in.wav"}, {folder.Path().string()});
    EXPECT_EQ(japanese.status, 1);
    EXPECT_EQ(japanese.err,
              "in.txt: 置き換えません：解析ファイルではなくプログラムのテキストです。置き換えるには --force "
              "を指定して下さい\n");
}

}  // namespace
