// varnolt plot: the notes in the picture are the notes the program plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <tuple>
#include <vector>

#include "childprocess.h"
#include "fixtures.h"
#include "messages.h"
#include "plotsvg.h"
#include "worktables.h"

namespace {

using varnolt::PartialEntry;
using namespace varnolt::testing;

// Runs the program with options built only from the folder's path, so it keeps every other option,
// the locale among them, at its default; the English run below builds the same options and then
// sets the locale.
ProcessResult Varnolt(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
    return varnolt::testing::RunVarnolt(arguments, {folder.Path().string()});
}

// One note rectangle as read back from the picture: the channel of the group that holds it, its
// note number, its first frame and its length in frames. The defaulted == lets whole vectors be
// compared in EXPECT_EQ.
struct NoteBar {
    int channel;
    int note;
    int firstFrame;
    int frames;
    bool operator==(const NoteBar&) const = default;
};

// Lets gtest print bars when a comparison fails, for example {channel 1, note 58, frames 2 +2}.
std::ostream& operator<<(std::ostream& out, const NoteBar& bar) {
    return out << "{channel " << bar.channel << ", note " << bar.note << ", frames " << bar.firstFrame << " +"
               << bar.frames << "}";
}

// The note bars in document order, each with the channel of the group around it.
std::vector<NoteBar> NoteBars(const std::string& svg) {
    // The two alternatives fill different groups: group 1 for a channel group's opening tag,
    // groups 2 to 4 for a note rectangle. A rectangle matches only when data-note,
    // data-first-frame and data-frames come last and in that order.
    static const std::regex kElement(
        R"re(<g class="channel" data-channel="(\d+)"|<rect class="note"[^>]* data-note="(\d+)" data-first-frame="(\d+)" data-frames="(\d+)")re");
    std::vector<NoteBar> bars;
    // A note found before any channel group is given channel 0.
    int channel = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kElement); it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        // Only the channel alternative sets group 1, so this tells the two kinds of match apart.
        if (match[1].matched) {
            channel = std::stoi(match[1]);
        } else {
            bars.push_back({channel, std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])});
        }
    }
    return bars;
}

// Frequencies are in tenths of a hertz, as SweepingFile's hertz * 10 writes them, so 4400 is 440
// Hz.
constexpr std::int32_t kA4 = 4400;       // note 57
constexpr std::int32_t kASharp4 = 4662;  // note 58
constexpr std::int32_t kA3 = 2200;       // note 45

// Channel 1: A4 two frames, A+4 two, silent two (its pitch kept, so it stays in its
// channel), A+4 again, A4. Channel 2: A3 throughout, at two volumes. Channel 3: silent.
// Partial 3, beyond the three channels, only sounds in the analysis.
std::string TinyFile(std::int32_t frameRateCode = 30) {
    // Channel 1's pitch per frame. Frames 4 and 5 keep A+4 although they are silent, so the rest
    // stays in channel 1.
    constexpr std::int32_t kChannel1Frequency[] = {kA4, kA4, kASharp4, kASharp4, kASharp4, kASharp4, kASharp4, kA4};
    AnalysisFileBuilder builder;
    for (int f = 0; f < 8; ++f) {
        // Channel 1 is silent in frames 4 and 5. Channel 2 drops from 10000 to 2500 at frame 4 on
        // the same pitch. The third entry is always silent, so channel 3 has nothing, and the
        // fourth sounds only beyond three channels.
        const bool resting = f == 4 || f == 5;
        builder.Frame({{{resting ? 0 : 20000, kChannel1Frequency[f]},
                        {f < 4 ? 10000 : 2500, kA3},
                        {0, 0},
                        {8000, 17600},
                        {0, 0},
                        {0, 0},
                        {0, 0},
                        {0, 0}}});
    }
    // The frame-rate code goes in the trailer. The tests use 30, 25 (refused) and 0, which plot
    // accepts with or without --unit.
    return builder.Trailer(frameRateCode).Bytes();
}

// Checks the whole path from one analysis to a picture and to a program. With three channels,
// channel 1's notes and rest, channel 2's tied A3 and silent channel 3 must come out the same in
// the Japanese picture, the English picture and the converted program.
TEST(VarnoltPlot, ShowsTheNotesEachChannelPlaysWithRestsAsGaps) {
    ScratchFolder folder;
    WriteFile(folder / "tiny.dat", TinyFile());
    const ProcessResult run = Varnolt(folder, {"plot", "--channels", "3", "tiny.dat"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "tiny.dat \u2192 tiny.svg: 終了しました\n");
    const std::string svg = ReadFile(folder / "tiny.svg");

    // A volume change inside a note is a tie, not a new note; silent frames are a gap
    // even between two A+4; partial 3 is no channel's note.
    const std::vector<NoteBar> expected = {{1, 57, 0, 2}, {1, 58, 2, 2}, {1, 58, 6, 1}, {1, 57, 7, 1}, {2, 45, 0, 8}};
    EXPECT_EQ(NoteBars(svg), expected);
    EXPECT_NE(svg.find("<g class=\"channel\" data-channel=\"3\""), std::string::npos);
    EXPECT_EQ(svg.find("data-channel=\"4\""), std::string::npos);
    // Frames 2-3 at 1/30 s run from 2/30 = 0.07 s to the end of frame 3, 4/30 = 0.13 s. The sound
    // ends at 8/30 = 0.27 s, shown as 0.3 s in the caption.
    EXPECT_NE(svg.find("<title>チャンネル 1：O4 A+、フレーム 2–3（0.07–0.13 秒）、V15</title>"), std::string::npos);
    EXPECT_NE(svg.find("<title>チャンネル 2：O3 A、フレーム 0–7（0.00–0.27 秒）、V9–13</title>"), std::string::npos);
    EXPECT_NE(svg.find("<title>tiny.dat · 1/30 秒のフレーム 8 個（0.3 秒）· 3 チャンネル</title>"), std::string::npos);
    EXPECT_NE(svg.find(">時間（秒）</text>"), std::string::npos);

    // In English the same picture, in English.
    ProcessOptions english{folder.Path().string()};
    english.locale = "C";
    ASSERT_EQ(RunVarnolt({"plot", "--channels", "3", "-o", "english.svg", "tiny.dat"}, english).status, 0);
    const std::string inEnglish = ReadFile(folder / "english.svg");
    EXPECT_EQ(NoteBars(inEnglish), expected);
    EXPECT_NE(inEnglish.find("<title>channel 1: O4 A+, frames 2–3 (0.07–0.13 s), V15</title>"), std::string::npos);
    EXPECT_NE(inEnglish.find("<title>channel 2: O3 A, frames 0–7 (0.00–0.27 s), V9–13</title>"), std::string::npos);
    EXPECT_NE(inEnglish.find("<title>tiny.dat · 8 frames of 1/30 s (0.3 s) · 3 channels</title>"), std::string::npos);
    EXPECT_NE(inEnglish.find(">time (s)</text>"), std::string::npos);

    // The program the converter writes from the same file plays the same: A4 x2, A+4 x2,
    // a rest of two frames, A+4, A4; and A3 eight times.
    ASSERT_EQ(Varnolt(folder, {"convert", "--channels", "3", "tiny.dat"}).status, 0);
    const std::string program = ReadFile(folder / "tiny.txt");
    // The rest of frames 4-5 appears as R30 and channel 2's volume drop as V9 inside its tied run,
    // matching the picture's bars.
    EXPECT_NE(program.find("1000 PLAY#2,\"@63T120L60V15O4A&A&A+&A+&R30\",\"@63T120L60V13O3A&A&A&A&V9A&A&\""),
              std::string::npos)
        << program;
    EXPECT_NE(program.find("1010 PLAY#2,\"A+&A&R15\",\"A&A&R15\""), std::string::npos) << program;
}

TEST(VarnoltPlot, OptionsAndTheOutputName) {
    ScratchFolder folder;
    // TinyFile(0) is read at 1/60 s with --unit 60, so eight frames give 8/60 = 0.13 s, captioned
    // 0.1 s. With no --channels the picture has four channels and no fifth.
    WriteFile(folder / "tiny.dat", TinyFile(0));
    WriteFile(folder / "mydat", TinyFile(0));

    ASSERT_EQ(Varnolt(folder, {"plot", "--unit", "60", "tiny.dat"}).status, 0);
    const std::string svg = ReadFile(folder / "tiny.svg");
    EXPECT_NE(svg.find("tiny.dat · 1/60 秒のフレーム 8 個（0.1 秒）· 4 チャンネル"), std::string::npos);
    EXPECT_NE(svg.find("data-channel=\"4\""), std::string::npos);
    EXPECT_EQ(svg.find("data-channel=\"5\""), std::string::npos);

    ASSERT_EQ(Varnolt(folder, {"plot", "-o", "a.svg", "tiny.dat"}).status, 0);
    ASSERT_EQ(Varnolt(folder, {"plot", "--channels=5", "--output=b.svg", "tiny.dat"}).status, 0);
    // a.svg is drawn without --unit yet holds the same bars, since bars are counted in frames, not
    // seconds.
    EXPECT_EQ(NoteBars(ReadFile(folder / "a.svg")), NoteBars(svg));
    EXPECT_NE(ReadFile(folder / "b.svg").find("data-channel=\"5\""), std::string::npos);
    // The converter's name rule: no dot before "dat", the whole name is kept.
    ASSERT_EQ(Varnolt(folder, {"plot", "mydat"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "mydat.svg"));

    // The help text wraps the plot usage onto a second line at a fixed indent.
    const ProcessResult help = Varnolt(folder, {"--help"});
    EXPECT_NE(help.out.find("varnolt plot [--unit 15|20|30|60] [--channels 3|4|5] [--start S] [--duration S] "
                            "[-o OUT.svg]\n                    [--force] FILE"),
              std::string::npos);
    EXPECT_EQ(Varnolt(folder, {"plot", "--help"}).status, 0);
}

TEST(VarnoltPlot, RefusedInputsGiveTheConvertersMessageAndNoPicture) {
    ScratchFolder folder;
    WriteFile(folder / "fast.dat", TinyFile(25));
    // An earlier picture, which plot would replace.
    WriteFile(folder / "fast.svg", "<svg>previous picture</svg>");
    WriteFile(folder / "empty.dat", "");
    // Holds valid analysis bytes, so only its name makes it refused.
    WriteFile(folder / "tiny.wav", TinyFile());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"fast.dat", "発音単位が違います （1/25秒）; --unit 15、20、30、60 で発音単位を指定して下さい"},
        {"empty.dat", "データがありません"},
        {"missing.dat", "ファイルが見つかりません"},
        {"tiny.wav", "ＤＡＴファイルを指定して下さい"},
    };
    // Each refusal exits with 1, prints nothing on standard output and writes one line on standard
    // error, the file name then the message.
    for (const auto& [file, message] : cases) {
        const ProcessResult run = Varnolt(folder, {"plot", file});
        EXPECT_EQ(run.status, 1) << file;
        EXPECT_EQ(run.out, "") << file;
        EXPECT_EQ(run.err, file + ": " + message + "\n") << file;
    }
    EXPECT_EQ(ReadFile(folder / "fast.svg"), "<svg>previous picture</svg>");
    for (const char* name : {"empty.svg", "missing.svg", "tiny.svg", "tiny.wav.svg"}) {
        EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    }

    WriteFile(folder / "tiny.dat", TinyFile());
    // Each of these exits with 2 and prints the usage: no file, two files, a channel count outside
    // 3-5, a unit not offered, an unknown option, and both spellings of the output option.
    const std::vector<std::string> usageErrors[] = {
        {"plot"},
        {"plot", "tiny.dat", "fast.dat"},
        {"plot", "--channels", "6", "tiny.dat"},
        {"plot", "--unit", "25", "tiny.dat"},
        {"plot", "--volume", "50", "tiny.dat"},
        {"plot", "-o", "a.svg", "--output", "b.svg", "tiny.dat"},
    };
    for (const auto& arguments : usageErrors) {
        const ProcessResult run = Varnolt(folder, arguments);
        EXPECT_EQ(run.status, 2) << arguments.back();
        EXPECT_NE(run.err.find("usage: varnolt plot"), std::string::npos) << arguments.back();
    }
    // A picture over the analysis itself is refused as the other commands refuse their input.
    const ProcessResult itself = Varnolt(folder, {"plot", "-o", "./tiny.dat", "tiny.dat", "--force"});
    EXPECT_EQ(itself.status, 1);
    EXPECT_EQ(itself.err, "tiny.dat: 図が解析ファイルを置き換えてしまいます。-o で別の名前を指定して下さい\n");
    EXPECT_EQ(ReadFile(folder / "tiny.dat"), TinyFile());
}

// After each way out of PlotAnalysisFile (done, wrong rate, output folder missing, start past the
// end) the pool holds no blocks.
TEST(VarnoltPlot, EveryWayOutGivesThePoolBack) {
    using varnolt::plot::PlotAnalysisFile;
    ScratchFolder folder;
    WriteFile(folder / "tiny.dat", TinyFile());
    WriteFile(folder / "fast.dat", TinyFile(25));
    const varnolt::ConversionOptions options;
    EXPECT_EQ(PlotAnalysisFile(folder / "tiny.dat", options, std::nullopt, folder / "tiny.svg").outcome.kind,
              varnolt::OutcomeKind::Done);
    EXPECT_EQ(varnolt::PoolBlockCount(), 0);
    EXPECT_EQ(PlotAnalysisFile(folder / "fast.dat", options, std::nullopt, folder / "fast.svg").outcome,
              (varnolt::Outcome{varnolt::OutcomeKind::FrameRateMismatch, 25}));
    EXPECT_EQ(varnolt::PoolBlockCount(), 0);
    EXPECT_EQ(
        PlotAnalysisFile(folder / "tiny.dat", options, std::nullopt, folder / "no-such-folder/tiny.svg").outcome.kind,
        varnolt::OutcomeKind::CannotCreate);
    EXPECT_EQ(varnolt::PoolBlockCount(), 0);
    const varnolt::plot::PlotOutcome pastTheEnd =
        PlotAnalysisFile(folder / "tiny.dat", options, varnolt::plot::PlotPart{0.3, {}}, folder / "late.svg");
    // A start of 0.3 s is past the 8/30 s sound, so no picture is written and the sound's length
    // is reported.
    EXPECT_EQ(pastTheEnd.startPastEndOf, 8.0 / 30);
    EXPECT_FALSE(std::filesystem::exists(folder / "late.svg"));
    EXPECT_EQ(varnolt::PoolBlockCount(), 0);
}

// A part is drawn in the sound's own frames and seconds; one that starts past the end is
// refused with the sound's length, and wrong values are usage errors, as analyse has them.
TEST(VarnoltPlot, StartAndDurationDrawAPartInTheSoundsOwnTime) {
    ScratchFolder folder;
    WriteFile(folder / "tiny.dat", TinyFile());
    // Start 0.1 s is frame 0.1 * 30 = 3, and 0.1 s more covers frames 3 to 5. Channel 1 keeps one
    // frame of its A+4 (frames 2-3) and then rests in frames 4-5. Channel 2 has A3 in all three
    // frames.
    const ProcessResult run =
        Varnolt(folder, {"plot", "--channels", "3", "--start", "0.1", "--duration", "0.1", "tiny.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = ReadFile(folder / "tiny.svg");
    // Frames 3 to 5: the A+4 of frames 2-3 cut at the part's start, then the rest.
    const std::vector<NoteBar> expected = {{1, 58, 3, 1}, {2, 45, 3, 3}};
    EXPECT_EQ(NoteBars(svg), expected);
    EXPECT_NE(svg.find("tiny.dat · 0.27 秒のうち 0.10～0.20 秒 · 1/30 秒のフレーム 3～5 · 3 チャンネル"),
              std::string::npos);
    // Tick labels are in the sound's own seconds, 0.1 and 0.2, with no 0.0, because the part does
    // not start at zero.
    EXPECT_NE(svg.find("text-anchor=\"middle\">0.1</text>"), std::string::npos);
    EXPECT_NE(svg.find("text-anchor=\"middle\">0.2</text>"), std::string::npos);
    EXPECT_EQ(svg.find("text-anchor=\"middle\">0.0</text>"), std::string::npos);

    // 0.27 s is past the 8/30 = 0.267 s end; the message rounds both values to 0.3.
    const ProcessResult late = Varnolt(folder, {"plot", "--start", "0.27", "-o", "late.svg", "tiny.dat"});
    EXPECT_EQ(late.status, 1);
    EXPECT_EQ(late.out, "");
    EXPECT_EQ(late.err, "tiny.dat: --start 0.3 s は解析の終わり（0.3 s）と同じか、それより後です\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "late.svg"));

    // Both options must lie within the same upper bound, and a duration must be greater than zero.
    // Text and nan are refused as not numbers. In the "x" case the bad start is reported, not the
    // zero duration.
    const std::vector<std::pair<std::vector<std::string>, std::string>> usageErrors = {
        {{"--start", "-1"}, "--start は 0 から 31536000 秒までにして下さい"},
        {{"--start", "1e9"}, "--start は 0 から 31536000 秒までにして下さい"},
        {{"--duration", "0"}, "--duration は 0 より大きく 31536000 秒以下にして下さい"},
        {{"--start", "x", "--duration", "0"}, "--start には数を指定して下さい（'x' は使えません）"},
        {{"--duration", "nan"}, "--duration には数を指定して下さい（'nan' は使えません）"},
    };
    for (const auto& [options, problem] : usageErrors) {
        std::vector<std::string> arguments = {"plot"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("tiny.dat");
        const ProcessResult refused = Varnolt(folder, arguments);
        EXPECT_EQ(refused.status, 2) << options.front();
        // The problem comes first, after the program's name, and then the usage line.
        EXPECT_TRUE(refused.err.starts_with("varnolt: " + problem + "\nusage: varnolt plot ")) << refused.err;
    }
}

}  // namespace
