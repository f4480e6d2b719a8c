// The register stream made straight from an analysis file.
#include "analysisstream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cartridgerom.h"
#include "fixtures.h"
#include "worktables.h"

namespace varnolt::msx {

void PrintTo(const RegisterWrite& write, std::ostream* out) {
    *out << "{" << write.sample << ", 0x" << std::hex << int{write.reg} << ", 0x" << int{write.value} << std::dec
         << "}";
}

namespace {

using testing::AnalysisFileBuilder;
using testing::DecodedAnalysis;

constexpr std::int64_t kTick = kSamplesPerTick;
constexpr std::int64_t kFrame = 2 * kTick;  // 1/30 s
constexpr std::int32_t kLoud = 65535;       // kept as it is by the normalisation
constexpr std::int32_t kA4 = 4400;          // F-number 290 = 0x122 in block 3
constexpr std::int32_t kA5 = 8800;          // the same F-number in block 4

std::vector<RegisterWrite> After(const std::vector<RegisterWrite>& tail) {
    std::vector<RegisterWrite> writes;
    const std::uint8_t voice63[] = {0x22, 0x22, 0x3F, 0x00, 0xF0, 0xF0, 0x00, 0x0F};
    for (std::uint8_t r = 0; r < 8; ++r) writes.push_back({0, r, voice63[r]});
    writes.insert(writes.end(), tail.begin(), tail.end());
    return writes;
}

using Frame = std::array<PartialEntry, 8>;

Frame Partials(std::initializer_list<PartialEntry> first) {
    Frame partials{};
    std::copy(first.begin(), first.end(), partials.begin());
    return partials;
}

// A level that many dB under full scale, in the file's units.
std::int32_t LevelDown(double decibels) {
    return static_cast<std::int32_t>(std::lround(kLoud * std::pow(10.0, -decibels / 20)));
}

AnalysisStream StreamOf(const std::string& bytes, int channels, int volume = 100) {
    AnalysisStream made;
    ConversionOptions options;
    options.channelCount = channels;
    options.volumePercent = volume;
    options.framesPerSecond = kFrameRateOfTheFile;
    const Outcome outcome = StreamOfAnalysis(DecodedAnalysis(bytes), options, made);
    EXPECT_TRUE(outcome.Succeeded());
    return made;
}

std::vector<Frame> Repeated(std::size_t count, const Frame& frame) { return std::vector<Frame>(count, frame); }

// The instrument, then channel 0 keyed on at A4 at full volume, then tail.
std::vector<RegisterWrite> AfterA4KeyedOn(std::initializer_list<RegisterWrite> tail) {
    std::vector<RegisterWrite> writes = {{0, 0x10, 0x22}, {0, 0x30, 0}, {0, 0x20, 0x17}};
    writes.insert(writes.end(), tail.begin(), tail.end());
    return After(writes);
}

TEST(AnalysisStream, WritesWhatEachAnalysisMakesTheChipDo) {
    const struct {
        const char* what;
        std::vector<Frame> frames;
        int unit;  // the trailer's
        int channels;
        std::vector<RegisterWrite> writes;
    } cases[] = {
        {"a steady tone: keyed on once, let go at the end", Repeated(3, AnalysisFileBuilder::Uniform(kLoud, kA4)), 30,
         1, AfterA4KeyedOn({{3 * kFrame, 0x20, 0x07}})},
        {"a glide: the exact F-number (445 Hz: 293.3 rounds to 293), the next block, no key-on",
         {Partials({{kLoud, kA4}}), Partials({{kLoud, 4450}}), Partials({{kLoud, kA5}})},
         30,
         1,
         AfterA4KeyedOn(
             {{kFrame, 0x10, 0x25}, {2 * kFrame, 0x10, 0x22}, {2 * kFrame, 0x20, 0x19}, {3 * kFrame, 0x20, 0x09}})},
        {"a partial that stops and restarts: key off, then on again with what the chip holds",
         {Partials({{kLoud, kA4}}), Partials({}), Partials({{kLoud, kA4}})},
         30,
         1,
         AfterA4KeyedOn({{kFrame, 0x20, 0x07}, {2 * kFrame, 0x20, 0x17}, {3 * kFrame, 0x20, 0x07}})},
        {"more partials than channels, swapped in the second frame: each channel keeps its "
         "partial, the third is not played",
         {Partials({{kLoud, kA4}, {LevelDown(6), kA5}, {kLoud, 13200}}),
          Partials({{LevelDown(6), kA5}, {kLoud, kA4}, {kLoud, 13200}})},
         30,
         2,
         AfterA4KeyedOn(
             {{0, 0x11, 0x22}, {0, 0x31, 2}, {0, 0x21, 0x19}, {2 * kFrame, 0x20, 0x07}, {2 * kFrame, 0x21, 0x09}})},
        {"silence: the instrument alone", Repeated(4, Partials({})), 30, 3, After({})},
        {"the 45 dB edge: 369 of 65535 is 44.99 dB down and sounds at step 15, 368 is 45.01 dB and does not",
         {Partials({{kLoud, kA4}, {369, kA4}, {368, kA4}})},
         30,
         3,
         AfterA4KeyedOn({{0, 0x11, 0x22}, {0, 0x31, 15}, {0, 0x21, 0x17}, {kFrame, 0x20, 0x07}, {kFrame, 0x21, 0x07}})},
        {"the nearest 3 dB step: 7.4 dB down is step 2, 7.6 dB step 3, with the key held",
         {Partials({{kLoud, kA4}, {LevelDown(7.4), kA5}}), Partials({{kLoud, kA4}, {LevelDown(7.6), kA5}})},
         60,
         2,
         AfterA4KeyedOn({{0, 0x11, 0x22},
                         {0, 0x31, 2},
                         {0, 0x21, 0x19},
                         {kTick, 0x31, 3},
                         {2 * kTick, 0x20, 0x07},
                         {2 * kTick, 0x21, 0x09}})},
        {"what the chip cannot play is silence: 0 Hz and above F-number 511 in block 7",
         {Partials({{kLoud, 0}, {kLoud, 130000}})},
         15,
         2,
         After({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisFileBuilder analysis;
        for (const Frame& frame : c.frames) analysis.Frame(frame);
        EXPECT_EQ(StreamOf(analysis.Trailer(c.unit).Bytes(), c.channels).stream.writes, c.writes);
    }
}

TEST(AnalysisStream, FramesTakeTheirTicksAndTheVolumeScalesTheLevels) {
    const std::string quarter =
        AnalysisFileBuilder().Frame(Partials({{kLoud, kA4}, {LevelDown(12), kA5}})).Frames(9, 0, 0).Trailer(15).Bytes();
    const AnalysisStream made = StreamOf(quarter, 2, 50);
    EXPECT_EQ(made.frameCount, 10);
    EXPECT_EQ(made.framesPerSecond, 15);
    EXPECT_EQ(made.stream.endSample, kTick * 4 * 10);
    // Half the volume: 6 dB down more, two steps; key off at the second frame, 4 ticks on.
    EXPECT_EQ(made.stream.writes, After({{0, 0x10, 0x22},
                                         {0, 0x30, 2},
                                         {0, 0x20, 0x17},
                                         {0, 0x11, 0x22},
                                         {0, 0x31, 6},
                                         {0, 0x21, 0x19},
                                         {4 * kTick, 0x20, 0x07},
                                         {4 * kTick, 0x21, 0x09}}));
    // Twice the volume cannot pass the loudest step.
    EXPECT_EQ(StreamOf(quarter, 1, 200).stream.writes[9], (RegisterWrite{0, 0x30, 0}));
}

TEST(AnalysisStream, RefusesWhatTheConverterRefuses) {
    AnalysisStream made;
    ConversionOptions options;
    options.framesPerSecond = kFrameRateOfTheFile;
    options.channelCount = 8;
    const Analysis odd = DecodedAnalysis(AnalysisFileBuilder().Frames(2, kLoud, kA4).Trailer(25).Bytes());
    EXPECT_EQ(StreamOfAnalysis(odd, options, made), (Outcome{OutcomeKind::FrameRateMismatch, 25}));
    for (const int channels : {0, 9}) {
        options.channelCount = channels;
        EXPECT_THROW(StreamOfAnalysis(odd, options, made), std::invalid_argument) << channels;
    }
}

// The longest analyses: every channel's F-number, block and volume changing every frame,
// or every other frame in the longest a recording may be. The longest file's cartridge
// takes 1 MB; 25 minutes at 1/60 s changing every other frame 4 MB, the mapper's most,
// and changing every frame more, which the cartridge refuses.
TEST(AnalysisStream, LongestAnalysesFitACartridgeOrAreRefused) {
    const struct {
        int frames;
        int unit;
        int framesAChange;
        std::size_t romBytes;  // 0: refused
    } cases[] = {{kMaxRecords - 1, 30, 1, std::size_t{1} << 20},
                 {static_cast<int>(kLongestAnalysisSeconds * 60), 60, 2, std::size_t{4} << 20},
                 {static_cast<int>(kLongestAnalysisSeconds * 60), 60, 1, 0}};
    for (const auto& c : cases) {
        AnalysisFileBuilder builder;
        for (int f = 0; f < c.frames; ++f) {
            const int step = f / c.framesAChange;
            builder.Frames(1, step % 2 == 0 ? kLoud : LevelDown(9), step % 2 == 0 ? kA4 : 8900 + step % 8);
        }
        const AnalysisStream made = StreamOf(builder.Trailer(c.unit).Bytes(), 8);
        ASSERT_EQ(made.frameCount, c.frames);
        const std::size_t changes = (static_cast<std::size_t>(c.frames) + c.framesAChange - 1) / c.framesAChange;
        EXPECT_EQ(made.stream.writes.size(), 8u + std::size_t{3} * 8 * changes + 8) << c.frames;
        if (c.romBytes == 0) {
            EXPECT_THROW(CartridgeRomOfStream(made.stream), std::length_error) << c.frames;
        } else {
            EXPECT_EQ(CartridgeRomOfStream(made.stream).size(), c.romBytes) << c.frames;
        }
    }
}

// An analysis in memory may be longer than a file holds (and than the engine's tables); it
// plays as one. A partial steady throughout keeps its volume, under the loudest of the
// whole, after the louder one has stopped, and its key.
TEST(AnalysisStream, ALongerAnalysisInMemoryPlaysAsOne) {
    constexpr int kFrames = kTableFrames + 3;
    constexpr int kLoudFrames = kTableFrames - 1;
    AnalysisFileBuilder builder;
    for (int f = 0; f < kFrames; ++f)
        builder.Frame(Partials({{f < kLoudFrames ? kLoud : 0, kA5}, {LevelDown(12), kA4}}));
    const AnalysisStream made = StreamOf(builder.Trailer(30).Bytes(), 2);
    EXPECT_EQ(made.frameCount, kFrames);
    EXPECT_EQ(made.stream.endSample, kFrames * kFrame);
    std::vector<RegisterWrite> second, first;
    for (const RegisterWrite& write : made.stream.writes) {
        if (write.reg >= 0x10 && (write.reg & 0x0F) == 1) second.push_back(write);
        if (write.reg >= 0x10 && (write.reg & 0x0F) == 0) first.push_back(write);
    }
    EXPECT_EQ(second, (std::vector<RegisterWrite>{
                          {0, 0x11, 0x22}, {0, 0x31, 4}, {0, 0x21, 0x17}, {kFrames * kFrame, 0x21, 0x07}}));
    EXPECT_EQ(first, (std::vector<RegisterWrite>{
                         {0, 0x10, 0x22}, {0, 0x30, 0}, {0, 0x20, 0x19}, {kLoudFrames * kFrame, 0x20, 0x09}}));

    // Two steady partials whose slots swap early on: the tracking keeps each on its channel
    // to the end.
    AnalysisFileBuilder swapping;
    for (int f = 0; f < kFrames; ++f) {
        const PartialEntry low{kLoud, kA4}, high{LevelDown(6), 6600};
        swapping.Frame(f < 100 ? Partials({low, high}) : Partials({high, low}));
    }
    const AnalysisStream swapped = StreamOf(swapping.Trailer(30).Bytes(), 2);
    // Each channel keyed on once and let go at the end: nothing written in between.
    ASSERT_EQ(swapped.stream.writes.size(), 8u + 2 * 3 + 2) << ::testing::PrintToString(swapped.stream.writes);
    EXPECT_EQ(swapped.stream.writes.back().sample, kFrames * kFrame);
    EXPECT_EQ(swapped.stream.writes[swapped.stream.writes.size() - 3].sample, 0);
}

}  // namespace

}  // namespace varnolt::msx
