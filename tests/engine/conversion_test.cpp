/*
 * Tests the conversion engine through each of its entry points. RunConversion takes the dialog's
 * text fields and button states and reports through a message callback, with an optional callback
 * that receives the written program. ConvertAnalysisFile takes numeric options and returns an
 * Outcome. MakeProgram works from either a path or an Analysis already in memory. Every route must
 * leave the pool empty (PoolBlockCount zero) and carry nothing over from one run to the next,
 * because the stages share work tables. The same table of outcome cases from OutcomeCases runs
 * through both the dialog route and the function route, and OutcomeText is checked in English and
 * through a translator.
 */
#include "conversion.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <vector>

#include "dialoginputs.h"
#include "fixtures.h"
#include "messages.h"
#include "outcomecases.h"
#include "worktables.h"

namespace varnolt {
namespace {

using testing::AnalysisFileBuilder;
using testing::FadingTone;
using testing::MakeSparseFile;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

// One shown message. The defaulted == lets whole vectors of messages be compared in a single
// EXPECT_EQ.
struct Message {
    std::string text;
    MessageKind kind;
    bool operator==(const Message&) const = default;
};

// Lets gtest print the kind of a message as well as its text when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Message& message) {
    return out << (message.kind == MessageKind::Warning ? "warning: " : "plain: ") << message.text;
}

// Fills the dialog's inputs as the user would: 15, 20, 30 or 60 presses exactly one unit button
// and any other unit presses none; 4 or 5 presses one channel button and any other count presses
// none.
ConversionInputs Inputs(const std::string& path, const std::string& volume = "100", int unit = 30, int channels = 4) {
    ConversionInputs inputs;
    inputs.pathText = path;
    inputs.volumeText = volume;
    inputs.unit15Selected = unit == 15;
    inputs.unit20Selected = unit == 20;
    inputs.unit30Selected = unit == 30;
    inputs.unit60Selected = unit == 60;
    inputs.ch4Selected = channels == 4;
    inputs.ch5Selected = channels == 5;
    return inputs;
}

// Runs one conversion and returns every message it showed.
std::vector<Message> Convert(const ConversionInputs& inputs) {
    std::vector<Message> shown;
    // Each message is recorded in the order it is shown, so a test can also see that only one
    // message came.
    RunConversion(inputs, [&](const std::string& text, MessageKind kind) { shown.push_back({text, kind}); });
    EXPECT_EQ(PoolBlockCount(), 0) << "the pool is emptied at the end of every conversion";
    return shown;
}

std::vector<Message> Plain(std::string_view text) { return {{std::string(text), MessageKind::Plain}}; }
const std::vector<Message> kFinished = Plain(messages::kFinished);

// Builds the mismatch text for the rate given as digits. For example, "60" gives the text that
// names 1/60 s.
std::string Mismatch(const std::string& code) { return OutcomeText({OutcomeKind::FrameRateMismatch, std::stoi(code)}); }

// Folder entries other than the given names: no temporary file may stay behind.
std::vector<std::string> Leftovers(const ScratchFolder& folder, std::vector<std::string> expected) {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) left.push_back(name);
    }
    return left;
}

TEST(RunConversion, VolumeChangesTheProgram) {
    ScratchFolder folder;
    WriteFile(folder / "x.dat", FadingTone());
    ASSERT_EQ(Convert(Inputs(folder / "x.dat", "20")), kFinished);
    const std::string quiet = ReadFile(folder / "x.txt");
    ASSERT_EQ(Convert(Inputs(folder / "x.dat", "200")), kFinished);
    EXPECT_NE(ReadFile(folder / "x.txt"), quiet);
}

// 17999 frames plus the trailer make 18000 records, the most that is accepted (18001 is refused in
// a test further down), so the stray bytes are tried at the limit.
TEST(RunConversion, BytesAfterTheLastRecordAreIgnored) {
    ScratchFolder folder;
    const std::string path = folder / "x.dat";
    WriteFile(path, AnalysisFileBuilder().Frames(17999, 1000, 4400).Trailer(30).Bytes());
    ASSERT_EQ(Convert(Inputs(path, "100", 30, 5)), kFinished);
    const std::string program = ReadFile(folder / "x.txt");
    // 63 bytes more: the trailer is still the last whole record.
    WriteFile(path, AnalysisFileBuilder().Frames(17999, 1000, 4400).Trailer(30).ExtraBytes(63).Bytes());
    ASSERT_EQ(Convert(Inputs(path, "100", 30, 5)), kFinished);
    EXPECT_EQ(ReadFile(folder / "x.txt"), program);
}

// Only a caller without the dialog can leave every unit button off.
TEST(RunConversion, NoUnitSelectedIsAThirtiethOfASecond) {
    ScratchFolder folder;
    WriteFile(folder / "x.dat", FadingTone(30));
    EXPECT_EQ(Convert(Inputs(folder / "x.dat", "100", 0)), kFinished);
    EXPECT_NE(ReadFile(folder / "x.txt").find("\"@63T120L60"), std::string::npos);
    WriteFile(folder / "x.dat", FadingTone(60));
    EXPECT_EQ(Convert(Inputs(folder / "x.dat", "100", 0)), Plain(Mismatch("60")));
}

TEST(RunConversion, ChannelButtonsGiveTheChannelCount) {
    ScratchFolder folder;
    WriteFile(folder / "x.dat", FadingTone());
    // With neither button pressed the result is three strings; with both pressed, five channel
    // wins.
    struct Case {
        bool ch4, ch5;
        int strings;
    } cases[] = {{false, false, 3}, {true, false, 4}, {false, true, 5}, {true, true, 5}};
    for (const Case& c : cases) {
        ConversionInputs inputs = Inputs(folder / "x.dat");
        inputs.ch4Selected = c.ch4;
        inputs.ch5Selected = c.ch5;
        ASSERT_EQ(Convert(inputs), kFinished);
        const std::string program = ReadFile(folder / "x.txt");
        // Only the line that starts at byte 115 and runs to its CR LF is counted. Each string adds
        // two quote marks, so five strings give 10.
        const std::string firstLine = program.substr(115, program.find("\r\n", 115) - 115);
        EXPECT_EQ(std::count(firstLine.begin(), firstLine.end(), '"'), 2 * c.strings);
    }
}

TEST(RunConversion, SameInputsGiveTheSameFileAndReplaceALongerOne) {
    ScratchFolder folder;
    WriteFile(folder / "x.dat", FadingTone());
    // A 100000-byte file of 'z' stands at the output, so any old content left past the new end
    // would show.
    WriteFile(folder / "x.txt", std::string(100000, 'z'));
    ASSERT_EQ(Convert(Inputs(folder / "x.dat")), kFinished);
    const std::string first = ReadFile(folder / "x.txt");
    // A larger conversion in between must leave nothing behind in the shared tables.
    WriteFile(folder / "big.dat", AnalysisFileBuilder().Frames(3000, 500, 9000).Trailer(30).Bytes());
    // big.dat states 30, so asking for 60 is refused with a message that names 30, the rate the
    // file gives.
    ASSERT_EQ(Convert(Inputs(folder / "big.dat", "150", 60, 5)), Plain(Mismatch("30")));
    ASSERT_EQ(Convert(Inputs(folder / "big.dat", "150", 30, 5)), kFinished);
    ASSERT_EQ(Convert(Inputs(folder / "x.dat")), kFinished);
    // The same inputs give the same bytes after the larger run, so nothing from big.dat survives
    // in the shared tables.
    EXPECT_EQ(ReadFile(folder / "x.txt"), first);
    EXPECT_EQ(first.find('z'), std::string::npos);
    // The new file is under 1000 bytes and holds no 'z', so the old 100000 bytes were cut off, not
    // overwritten in part.
    EXPECT_LT(first.size(), 1000u);
}

TEST(RunConversion, NegativeLevelsAreSilence) {
    ScratchFolder folder;
    std::string withNegative = FadingTone();
    std::string withZero = withNegative;
    // Level of partial 1 of frame 3.
    StoreInt32(reinterpret_cast<std::uint8_t*>(withNegative.data()) + std::ptrdiff_t{3} * 64 + 8, -2147483647 - 1);
    StoreInt32(reinterpret_cast<std::uint8_t*>(withZero.data()) + std::ptrdiff_t{3} * 64 + 8, 0);
    WriteFile(folder / "n.dat", withNegative);
    WriteFile(folder / "z.dat", withZero);
    ASSERT_EQ(Convert(Inputs(folder / "n.dat", "100", 30, 5)), kFinished);
    ASSERT_EQ(Convert(Inputs(folder / "z.dat", "100", 30, 5)), kFinished);
    // The lowest possible level must give a program byte for byte equal to the one from level 0.
    EXPECT_EQ(ReadFile(folder / "n.txt"), ReadFile(folder / "z.txt"));
}

TEST(RunConversion, ASparseHugeFileIsRefusedFromItsSizeWithoutBeingRead) {
    ScratchFolder folder;
    // The file is 3 GiB (3 << 30) but sparse, so it takes almost no disk space.
    MakeSparseFile(folder / "huge.dat", std::uintmax_t{3} << 30);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Convert(Inputs(folder / "huge.dat")), Plain(messages::kTooMuchData));
    // Finishing within two seconds shows that the size alone decided the outcome; reading 3 GiB
    // would take far longer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(Leftovers(folder, {"huge.dat"}), std::vector<std::string>());
}

TEST(RunConversion, OutputKeepsThePermissionsOfTheFileItReplaces) {
    ScratchFolder folder;
    WriteFile(folder / "x.dat", FadingTone());
    WriteFile(folder / "x.txt", "old");
    ::chmod((folder / "x.txt").c_str(), 0640);
    ASSERT_EQ(Convert(Inputs(folder / "x.dat")), kFinished);
    struct stat status {};
    ASSERT_EQ(::stat((folder / "x.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    // A link is written through, as opening it would.
    std::filesystem::rename(folder / "x.txt", folder / "real.txt");
    std::filesystem::create_symlink("real.txt", folder / "x.txt");
    WriteFile(folder / "real.txt", "old");
    ASSERT_EQ(Convert(Inputs(folder / "x.dat")), kFinished);
    // The link itself stays in place while the file it points to receives the new program.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "x.txt"));
    EXPECT_NE(ReadFile(folder / "real.txt"), "old");
}

// The engine's English texts, the words the catalogues translate (the Japanese ones are
// pinned where the command and the dialog show them); a translator set is used.
TEST(OutcomeText, EveryOutcomeHasItsEnglishTextAndGoesThroughTheTranslator) {
    const std::pair<Outcome, std::string> cases[] = {
        {{OutcomeKind::Done}, "done"},
        {{OutcomeKind::VolumeOutOfRange}, "give the volume in percent, from 20 to 200"},
        {{OutcomeKind::NotADatFile}, "give a .dat file"},
        {{OutcomeKind::FileNotFound}, "no such file"},
        {{OutcomeKind::CannotOpen}, "cannot open the file"},
        {{OutcomeKind::OutOfMemory}, "not enough memory for the file"},
        {{OutcomeKind::ReadError}, "read error"},
        {{OutcomeKind::NoData}, "no data"},
        {{OutcomeKind::TooMuchData}, "too much data"},
        {{OutcomeKind::FrameRateMismatch, 25}, "the file was made for another frame duration (1/25 s)"},
        {{OutcomeKind::FrameRateMismatch, INT_MIN}, "the file was made for another frame duration (1/-2147483648 s)"},
        {{OutcomeKind::CannotCreate}, "cannot create the file"},
    };
    for (const auto& [outcome, text] : cases) EXPECT_EQ(OutcomeText(outcome), text);
    // The translator receives the text with the rate already filled in, as the angle brackets
    // around the whole sentence show.
    SetTranslator([](const char* english) { return "<" + std::string(english) + ">"; });
    EXPECT_EQ(OutcomeText({OutcomeKind::FrameRateMismatch, 15}),
              "<the file was made for another frame duration (1/15 s)>");
    // Setting a null translator brings back the plain English texts.
    SetTranslator(nullptr);
    EXPECT_EQ(OutcomeText({OutcomeKind::Done}), "done");
}

using testing::CaseName;
using testing::InFolder;
using testing::OutcomeCase;
using testing::OutcomeSetUp;

// The dialog: one message, a warning for the two checks of its fields, and the program
// handed over before it exactly when one is written.
class DialogOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(DialogOutcome, ShowsItsMessageAndWritesOnlyOnSuccess) {
    const OutcomeCase& c = GetParam();
    OutcomeSetUp setUp(c);
    // A case that its setup reports as unavailable here is skipped with that reason rather than
    // failed.
    if (const std::string why = setUp.Unavailable(); !why.empty()) GTEST_SKIP() << why;
    std::vector<std::string> events;
    const auto start = std::chrono::steady_clock::now();
    {
        // InFolder is held only around the call, so whatever it sets up ends before the checks
        // below.
        const InFolder here(setUp.Folder().Path());
        RunConversion(
            Inputs(c.pathText, c.volume, c.unit, c.channels),
            [&](const std::string& text, MessageKind kind) {
                events.push_back((kind == MessageKind::Warning ? "warning " : "plain ") + text);
            },
            [&](const WrittenProgram& program) { events.push_back("program " + std::string(program.text)); });
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(PoolBlockCount(), 0);
    // program is what setUp reports as the program file after the run; the same call checks that
    // nothing else in the folder changed.
    const std::string program = setUp.ExpectOnlyTheProgramChanged();
    // Only the two field checks, volume and file name, end in a warning; every other outcome is a
    // plain message.
    const bool warning = c.expected.kind == OutcomeKind::VolumeOutOfRange ||
                         c.expected.kind == OutcomeKind::NotADatFile;
    std::vector<std::string> expected;
    // When a program is written it is handed over before the outcome message is shown, and exactly
    // once.
    if (c.writesProgram) expected.push_back("program " + program);
    expected.push_back((warning ? "warning " : "plain ") + OutcomeText(c.expected));
    EXPECT_EQ(events, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DialogOutcome, ::testing::ValuesIn(testing::OutcomeCases()), CaseName);

// ConvertAnalysisFile takes the volume as a number: a row whose text VolumePercentOf
// refuses never reaches it, as the command never calls it then.
class FunctionOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(FunctionOutcome, ReturnsItsOutcomeAndWritesOnlyOnSuccess) {
    const OutcomeCase& c = GetParam();
    OutcomeSetUp setUp(c);
    if (const std::string why = setUp.Unavailable(); !why.empty()) GTEST_SKIP() << why;
    // A volume text that VolumePercentOf refuses must be a VolumeOutOfRange case;
    // ConvertAnalysisFile is then not called and nothing is handed over.
    const std::optional<std::int32_t> volume = VolumePercentOf(c.volume);
    std::vector<std::string> handedOver;
    if (!volume) {
        EXPECT_EQ(c.expected, Outcome{OutcomeKind::VolumeOutOfRange}) << "volume '" << c.volume << "' refused";
    } else {
        const auto start = std::chrono::steady_clock::now();
        Outcome outcome;
        {
            const InFolder here(setUp.Folder().Path());
            outcome =
                ConvertAnalysisFile(c.pathText, {*volume, c.unit, c.channels},
                                    [&](const WrittenProgram& program) { handedOver.emplace_back(program.text); });
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(outcome, c.expected);
        // The system error number must match as well, and it is checked field against field.
        EXPECT_EQ(outcome.systemError, c.expected.systemError);
        EXPECT_EQ(PoolBlockCount(), 0);
    }
    const std::string program = setUp.ExpectOnlyTheProgramChanged();
    // The program is handed over once when the case writes one; otherwise nothing is handed over.
    EXPECT_EQ(handedOver, c.writesProgram ? std::vector<std::string>{program} : std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionOutcome, ::testing::ValuesIn(testing::OutcomeCases()), CaseName);

// What MakeProgram gives: the outcome, and the program and what it plays where one is made.
struct Made {
    Outcome outcome;
    std::string program;
    int frameCount = 0;
    std::int32_t framesPerSecond = 0;
    bool operator==(const Made& other) const = default;
};

std::ostream& operator<<(std::ostream& out, const Made& made) {
    return out << OutcomeText(made.outcome) << ", " << made.program.size() << " bytes, " << made.frameCount
               << " frames at " << made.framesPerSecond;
}

template <typename Source>
Made MakeFrom(const Source& analysis, const ConversionOptions& options) {
    Made made;
    made.outcome = MakeProgram(analysis, options, [&](const WrittenProgram& program) {
        made.program = program.text;
        made.frameCount = program.frameCount;
        made.framesPerSecond = program.framesPerSecond;
    });
    EXPECT_EQ(PoolBlockCount(), 0);
    return made;
}

// Eight partials that glide and cross, with silent, negative and 0 Hz ones among them,
// and a trailer that states no frame rate followed by a partial record.
std::string GlidingPartials(int frameCount) {
    // A fixed seed makes the linear congruential noise repeat on every run. Levels fall in
    // -2000..67999, and frequencies fall below 90000. About one entry in 64, those whose low six
    // noise bits are zero, gets a frequency of 0.
    AnalysisFileBuilder builder;
    std::uint32_t noise = 12345;
    for (int f = 0; f < frameCount; ++f) {
        std::array<PartialEntry, 8> partials{};
        for (int p = 0; p < 8; ++p) {
            noise = noise * 1664525u + 1013904223u;
            const std::int32_t level = static_cast<std::int32_t>(noise >> 12) % 70000 - 2000;
            const std::int32_t frequency = (f * (p + 1) * 37 + p * 9000 + static_cast<std::int32_t>(noise % 500)) %
                                           90000;
            partials[static_cast<std::size_t>(p)] = {level, (noise & 0x3F) == 0 ? 0 : frequency};
        }
        builder.Frame(partials);
    }
    // The trailer gives 0 as its frame rate, and the 40 extra bytes form a partial record after
    // it.
    return builder.Trailer(0).ExtraBytes(40).Bytes();
}

// The bytes decoded into an analysis in memory, then its program; a decoding that fails ends
// there.
Made MakeFromDecoded(const std::string& bytes, const ConversionOptions& options) {
    Analysis analysis;
    Made failed;
    failed.outcome = DecodeAnalysis(AnalysisBytesOf(bytes), analysis);
    // When decoding fails only its outcome is returned, with an empty program and zero counts,
    // which is what a failing file gives through MakeFrom.
    return failed.outcome.Succeeded() ? MakeFrom(analysis, options) : failed;
}

// An analysis in memory makes what its file makes: the same program for every option, and
// the caller's analysis left as it was though the stages rewrite the image.
TEST(MakeProgram, FromMemoryGivesWhatTheSameAnalysisInAFileGives) {
    ScratchFolder folder;
    const std::string bytes = GlidingPartials(2400);
    WriteFile(folder / "x.dat", bytes);
    Analysis analysis;
    ASSERT_TRUE(DecodeAnalysis(AnalysisBytesOf(bytes), analysis).Succeeded());
    // A snapshot of the caller's analysis, compared after every run to show that the stages never
    // change it.
    const std::string untouched = AnalysisFileBytes(analysis);
    for (const int channels : {3, 4, 5}) {
        for (const std::int32_t volume : {20, 100, 200}) {
            // The trailer gives 0, and every unit, including the file's own rate, must still end
            // in Done.
            for (const std::int32_t unit : {kFrameRateOfTheFile, 15, 60}) {
                const ConversionOptions options{volume, unit, channels};
                const Made fromFile = MakeFrom(folder / "x.dat", options);
                const Made fromMemory = MakeFrom(analysis, options);
                ASSERT_EQ(fromFile.outcome, Outcome{OutcomeKind::Done});
                ASSERT_EQ(fromMemory, fromFile) << channels << " channels, volume " << volume << ", unit " << unit;
                ASSERT_EQ(AnalysisFileBytes(analysis), untouched);
            }
        }
    }
}

// Bytes that are no analysis, or one the file road refuses, end in memory as in a file.
TEST(MakeProgram, FromBadBytesEndsAsFromTheSameFile) {
    // Each case runs through a file and through decoding in memory, and the two Made values must
    // be equal, outcome included.
    const std::string tone = FadingTone();
    const struct Case {
        const char* name;
        std::string bytes;
        std::int32_t unit;
        Outcome expected;
    } cases[] = {
        {"empty", "", 30, {OutcomeKind::NoData}},
        {"63 bytes", std::string(63, '\1'), 30, {OutcomeKind::NoData}},
        {"the trailer alone", AnalysisFileBuilder().Trailer(30).Bytes(), 30, {OutcomeKind::Done}},
        {"a partial record after the trailer", tone + std::string(63, '\x7f'), 30, {OutcomeKind::Done}},
        {"18001 records",
         AnalysisFileBuilder().Frames(18000, 1, 4400).Trailer(30).Bytes(),
         30,
         {OutcomeKind::TooMuchData}},
        {"18000 records and 64 bytes", std::string(1152064, '\0'), 30, {OutcomeKind::TooMuchData}},
        {"another frame rate", tone, 60, {OutcomeKind::FrameRateMismatch, 30}},
        {"a frame rate no program has", FadingTone(25), kFrameRateOfTheFile, {OutcomeKind::FrameRateMismatch, 25}},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        WriteFile(folder / "x.dat", c.bytes);
        const ConversionOptions options{100, c.unit, 4};
        const Made fromFile = MakeFrom(folder / "x.dat", options);
        EXPECT_EQ(fromFile.outcome, c.expected) << c.name;
        // Where decoding fails the in-memory route stops there, and its outcome must still equal
        // what the file route gives.
        EXPECT_EQ(MakeFromDecoded(c.bytes, options), fromFile) << c.name;
    }
}

}  // namespace
}  // namespace varnolt
