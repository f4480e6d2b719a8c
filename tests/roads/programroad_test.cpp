#include "programroad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "conversion.h"
#include "files.h"
#include "fixtures.h"
#include "paths.h"
#include "programcheck.h"
#include "programmemory.h"

namespace varnolt::roads {
namespace {

using testing::AnalysisFileBuilder;
using testing::DecodedAnalysis;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// Frames whose programs are as short as a program can be (silence), steady (one note per
// partial, nothing changing), or as long as the analysis can make them (every partial
// jumping in volume and octave from frame to frame).
enum class Sound { Silence, Steady, Jumping };

std::string AnalysisBytesFor(Sound sound, int frames, std::int32_t frameRateCode) {
    AnalysisFileBuilder builder;
    std::mt19937 random(static_cast<unsigned>(frames));
    std::uniform_int_distribution<std::int32_t> level(1, 65535);
    std::uniform_int_distribution<std::int32_t> field(300, 40000);
    for (int f = 0; f < frames; ++f) {
        std::array<PartialEntry, 8> partials{};
        for (int p = 0; p < 8; ++p) {
            switch (sound) {
                case Sound::Silence: partials[p] = {0, 0}; break;
                case Sound::Steady: partials[p] = {20000 - 1000 * p, 2200 * (p + 1)}; break;
                case Sound::Jumping: partials[p] = {level(random), field(random)}; break;
            }
        }
        builder.Frame(partials);
    }
    return builder.Trailer(frameRateCode).Bytes();
}

// What the fewest channels' program of the analysis needs, made and measured.
std::int64_t FewestChannelsNeedOf(const std::string& analysis, std::int32_t framesPerSecond) {
    std::int64_t need = -1;
    const ConversionOptions options{.framesPerSecond = framesPerSecond, .channelCount = msx::kChannelCounts.front()};
    MakeProgram(DecodedAnalysis(analysis), options, [&](const WrittenProgram& program) {
        need = msx::ProgramMemoryShortfall(program.text, kNoLimit).neededBytes;
    });
    return need;
}

// The bounds hold for every kind of sound and length, and the answer is the one making the
// program gives, at every memory around the need and the bounds; the program is made only
// where the bounds leave it open.
TEST(FitsWithFewestChannels, AnswersAsMakingTheProgramDoesAndMakesItOnlyBetweenTheBounds) {
    for (const Sound sound : {Sound::Silence, Sound::Steady, Sound::Jumping}) {
        for (const int frames : {1, 2, 6, 7, 13, 300, 1000, 3001, 17999}) {
            for (const std::int32_t fps : {15, 60}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(sound)) + ", " + std::to_string(frames) + " frames, 1/" +
                             std::to_string(fps) + " s");
                const std::string analysis = AnalysisBytesFor(sound, frames, fps);
                const std::int64_t need = FewestChannelsNeedOf(analysis, fps);
                const NeedBounds bounds = FewestChannelsNeed(frames);
                ASSERT_LE(bounds.least, need);
                ASSERT_GE(bounds.most, need);
                for (const std::int64_t free : {need - 1, need, bounds.least - 1, bounds.least, bounds.most - 1,
                                                bounds.most, std::int64_t{msx::kFreeBytesAfterMusic}}) {
                    for (const int channels : {4, 5}) {
                        int made = 0;
                        const ProgramMaker make = [&](const ConversionOptions& options,
                                                      const ProgramWrittenFunction& take) {
                            ++made;
                            return MakeProgram(DecodedAnalysis(analysis), options, take);
                        };
                        const ConversionOptions options{.framesPerSecond = fps, .channelCount = channels};
                        EXPECT_EQ(FitsWithFewestChannels(make, options, frames, free), need <= free) << free;
                        EXPECT_EQ(made, bounds.least <= free && free < bounds.most ? 1 : 0) << free;
                    }
                }
            }
        }
    }
    // Three channels are the fewest already: nothing fewer is advised, nor made.
    int made = 0;
    const ProgramMaker make = [&](const ConversionOptions&, const ProgramWrittenFunction&) {
        ++made;
        return Outcome{OutcomeKind::Done};
    };
    EXPECT_FALSE(FitsWithFewestChannels(make, {.channelCount = 3}, 1000, kNoLimit));
    EXPECT_EQ(made, 0);
}

// One check on the road says what checking the program written, with the ways known,
// says: the findings in order, the memory's advice among them, and its shortfall.
TEST(ConvertAndCheck, FindsWhatCheckingTheWrittenProgramFinds) {
    ScratchFolder folder;
    const struct {
        std::string name;
        std::string analysis;
        ConversionOptions options;
        std::int64_t freeBytes;
    } cases[] = {
        {"fits.dat", AnalysisBytesFor(Sound::Steady, 30, 30), {}, msx::kFreeBytesAfterMusic},
        {"long.dat", AnalysisBytesFor(Sound::Steady, 3000, 30), {.channelCount = 5}, msx::kFreeBytesAfterMusic},
        {"near.dat", AnalysisBytesFor(Sound::Jumping, 300, 15), {.framesPerSecond = 15, .channelCount = 4}, 9000},
        {"busy.dat", testing::BusyFrames(), {.channelCount = 5}, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = folder / c.name;
        WriteFile(input, c.analysis);
        const msx::FreeMemory memory{.bytes = c.freeBytes, .where = msx::kGivenMemory};
        const CheckedProgram checked = ConvertAndCheck(input, c.options, memory);
        ASSERT_TRUE(checked.Made());
        const std::string text = ReadFile(OutputPathFor(input));
        EXPECT_EQ(checked.textBytes, static_cast<std::int64_t>(text.size()));
        EXPECT_EQ(checked.lineCount, std::count(text.begin(), text.end(), '\n'));

        msx::FreeMemory advised = memory;
        advised.ways = checked.ways;
        const std::vector<msx::ProgramFinding> findings = msx::CheckProgramText(text, advised);
        ASSERT_EQ(checked.findings.size(), findings.size());
        for (std::size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(checked.findings[i].message, findings[i].message);
            EXPECT_EQ(checked.findings[i].physicalLine, findings[i].physicalLine);
            EXPECT_EQ(checked.findings[i].outOfMemory, findings[i].outOfMemory);
        }
        const msx::MemoryShortfall shortfall = msx::ProgramMemoryShortfall(text, c.freeBytes);
        EXPECT_EQ(checked.shortfall.neededBytes, shortfall.neededBytes);
        EXPECT_EQ(checked.shortfall.physicalLine, shortfall.physicalLine);

        // From the bytes in memory: the same, and nothing written.
        std::filesystem::remove(OutputPathFor(input));
        const CheckedProgram made = MakeAndCheck(DecodedAnalysis(c.analysis), c.options, memory);
        EXPECT_FALSE(std::filesystem::exists(OutputPathFor(input)));
        EXPECT_EQ(made.textBytes, checked.textBytes);
        EXPECT_EQ(made.shortfall.neededBytes, checked.shortfall.neededBytes);
        EXPECT_EQ(made.ways.fewerChannels, checked.ways.fewerChannels);
        EXPECT_EQ(made.ways.unit15, checked.ways.unit15);
        ASSERT_EQ(made.findings.size(), checked.findings.size());
        for (std::size_t i = 0; i < made.findings.size(); ++i) {
            EXPECT_EQ(made.findings[i].message, checked.findings[i].message);
        }
    }
}

}  // namespace
}  // namespace varnolt::roads
