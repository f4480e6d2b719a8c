/*
 * Tests how an analysis image is rescaled and turned into lookup tables. NormaliseLevels rescales
 * partial levels in place so the largest becomes 65535. PitchOfFrequencyField maps a frequency
 * field to a pitch step, and BuildPitchTable writes such steps into PitchTable for the first
 * partials of each frame. BuildLogLevelTable fills LogLevelTable with truncated thousandths of
 * natural logarithms. Images come from AnalysisFileBuilder, and the record count passed to
 * NormaliseLevels is one more than the frame count, so the trailer record is included.
 */
#include "scales.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "fixtures.h"
#include "worktables.h"

namespace varnolt {
namespace {

using testing::AnalysisFileBuilder;

// Copies the builder's bytes and appends kZeroTailBytes zero bytes, so every image carries a
// zeroed tail past its trailer.
std::vector<std::uint8_t> ImageOf(const std::string& bytes) {
    std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
    image.resize(image.size() + kZeroTailBytes, 0);
    return image;
}

// With maximum 1000 each positive level becomes level × 65535 / 1000, truncated: 500 gives 32767
// (from 32767.5), 333 gives 21823, 1 gives 65 and 999 gives 65469. Zero and every negative level,
// INT32_MIN included, give 0.
TEST(NormaliseLevels, ScalesTheLargestLevelTo65535AndSilencesNegativeLevels) {
    // Largest level 1000, spread over two frames; the trailer sits after them.
    const auto image0 = ImageOf(AnalysisFileBuilder()
                                    .Frame({{{1000, 4400},
                                             {500, 4400},
                                             {333, 4400},
                                             {1, 4400},
                                             {0, 4400},
                                             {-500, 4400},
                                             {-2147483647 - 1, 4400},
                                             {999, 4400}}})
                                    .Frame(AnalysisFileBuilder::Uniform(7, 100))
                                    .Trailer(30)
                                    .Bytes());
    // The untouched copy lets the trailer bytes be compared after the in-place normalisation.
    auto image = image0;
    const NormalisedLevels result = NormaliseLevels(image.data(), 3);
    EXPECT_EQ(result.frameCount, 2);
    EXPECT_EQ(result.levelDivisor, 65535);
    const std::int32_t expected[8] = {65535, 32767, 21823, 65, 0, 0, 0, 65469};
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(PartialLevel(image.data(), 0, p), expected[p]) << "partial " << p;
        EXPECT_EQ(PartialFrequency(image.data(), 0, p), 4400);
    }
    // A frame is eight partials of two int32 fields, 64 bytes, so the trailer starts at offset
    // 128, after the two frames.
    EXPECT_EQ(PartialLevel(image.data(), 1, 0), 458);  // 7 x 65535 / 1000
    // The trailer is not a frame: its bytes stay as they were.
    EXPECT_TRUE(std::equal(image.begin() + 128, image.end(), image0.begin() + 128));
}

// The largest level used as divisor is at least 1, so an all-silent or all-negative file still
// divides. A file whose largest level is 1 scales that level to 65535.
TEST(NormaliseLevels, FloorOfOneKeepsSilentAndTinyFilesFinite) {
    struct Case {
        std::int32_t level;
        std::int32_t expected;
    } cases[] = {{0, 0}, {-3, 0}, {1, 65535}, {65535, 65535}};
    for (const Case& c : cases) {
        // Two uniform frames; the last partial of the second frame is checked.
        auto image = ImageOf(AnalysisFileBuilder().Frames(2, c.level, 4400).Trailer(0).Bytes());
        NormaliseLevels(image.data(), 3);
        EXPECT_EQ(PartialLevel(image.data(), 1, 7), c.expected) << "level " << c.level;
    }
    // A trailer alone: no frame, nothing changes, the divisor is still 65535.
    auto image = ImageOf(AnalysisFileBuilder().Trailer(30).Bytes());
    const auto before = image;
    // A record count of 1 covers only the trailer, so no frame is counted and no byte may change.
    EXPECT_EQ(NormaliseLevels(image.data(), 1).frameCount, 0);
    EXPECT_EQ(image, before);
}

// The normaliser divides without a division; the double arithmetic it replaces is the
// reference, for maximums small and large and levels at and next to each of them.
TEST(NormaliseLevels, GivesTheTruncatedDoubleQuotientOfEveryLevel) {
    // A fixed seed keeps every run on the same maximums and levels.
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        // The first 100 rounds use maximums 1 to 70000. The rest use odd values up to 2147483647,
        // since shifting a 32-bit draw right by one and setting bit 0 gives a non-zero value in
        // that range.
        const std::int32_t maximum = round < 100 ? static_cast<std::int32_t>(random() % 70000) + 1
                                                 : static_cast<std::int32_t>(random() >> 1) | 1;
        // Edge levels: the maximum itself, one below it (which is 0 when the maximum is 1), 1, 0,
        // -1 and INT32_MIN.
        std::vector<std::int32_t> levels = {maximum, maximum - 1, 1, 0, -1, std::numeric_limits<std::int32_t>::min()};
        for (int i = 0; i < 250; ++i) {
            // Random levels lie in 1 .. maximum, so the maximum stays the largest level of the
            // file.
            levels.push_back(static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(maximum)) + 1);
        }
        AnalysisFileBuilder builder;
        for (std::size_t i = 0; i < levels.size(); i += 8) {
            std::array<PartialEntry, 8> partials{};
            // The 256 levels fill 32 frames exactly; the modulo would otherwise wrap back to the
            // first levels.
            for (std::size_t p = 0; p < 8; ++p) partials[p] = {levels[(i + p) % levels.size()], 4400};
            builder.Frame(partials);
        }
        auto image = ImageOf(builder.Trailer(0).Bytes());
        const int frameCount = static_cast<int>((levels.size() + 7) / 8);
        // The extra record is the trailer.
        NormaliseLevels(image.data(), frameCount + 1);
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // The reference is the double quotient truncated toward zero; any level of 0 or below
            // is expected to become 0.
            const double quotient = static_cast<double>(levels[i]) * 65535.0 / static_cast<double>(maximum);
            const std::int32_t expected = levels[i] <= 0 ? 0 : static_cast<std::int32_t>(quotient);
            ASSERT_EQ(PartialLevel(image.data(), static_cast<int>(i / 8), static_cast<int>(i % 8)), expected)
                << "level " << levels[i] << " of maximum " << maximum;
        }
    }
}

// Each doubling of the field adds 36 steps: 1100, 2200, 4400 and 8800 give 135, 171, 207 and 243.
// Fields 0 and 1 both give -228, negative fields give 0, and values between steps truncate, so 81
// to 83 give 0 and 4400 and 4401 share 207.
TEST(PitchOfFrequencyField, MatchesTheThirdOfASemitoneScale) {
    struct Case {
        std::int32_t field;
        std::int32_t pitch;
    } cases[] = {
        {0, -228},
        {1, -228},
        {10, -109},
        {80, -1},
        {81, 0},
        {83, 0},
        {84, 1},
        {100, 10},
        {4400, 207},
        {4401, 207},
        {8800, 243},
        {10000, 249},
        {200000, 405},
        {2147483647, 887},
        {-1, 0},
        {-4400, 0},
        // Octaves of 440 Hz fall exactly on steps, just above them.
        {275, 63},
        {550, 99},
        {1100, 135},
        {2200, 171},
        {17600, 279},
    };
    for (const Case& c : cases) EXPECT_EQ(PitchOfFrequencyField(c.field), c.pitch) << "field " << c.field;
}

// The table holds eight entries per frame, indexed frame × 8 + partial. With 2 frames and 3
// channels only entries 0..2 and 8..10 are written: 4400, 8800 and 0 give 207, 243 and -228, and
// frame 1's 10000 gives 249.
TEST(BuildPitchTable, WritesOnlyTheFirstChannelCountPartials) {
    // The sentinel -7 shows which entries were left untouched.
    PitchTable.fill(-7);
    const auto image =
        ImageOf(AnalysisFileBuilder()
                    .Frame({{{1, 4400}, {1, 8800}, {1, 0}, {1, 100}, {1, 10}, {1, 4400}, {1, 4400}, {1, 4400}}})
                    .Frame(AnalysisFileBuilder::Uniform(1, 10000))
                    .Trailer(0)
                    .Bytes());
    BuildPitchTable(image.data(), 2, 3, PitchTable);
    const std::int32_t expected[16] = {207, 243, -228, -7, -7, -7, -7, -7, 249, 249, 249, -7, -7, -7, -7, -7};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(PitchTable[i], expected[i]) << "entry " << i;
    EXPECT_EQ(PitchTable[16], -7);  // frame 2 is the trailer
}

// Entry i is trunc(1000 × ln i); entry 0 is 0, since ln 0 has no value. For example, ln 2 =
// 0.6931… gives 693.
TEST(BuildLogLevelTable, HoldsTruncatedThousandthsOfTheNaturalLogarithm) {
    BuildLogLevelTable(LogLevelTable);
    // A second build on an already built table must leave every entry as it was.
    BuildLogLevelTable(LogLevelTable);  // built once; a second call leaves it as it is
    const std::pair<int, std::int32_t> entries[] = {{0, 0},         {1, 0},        {2, 693},       {3, 1098},
                                                    {10, 2302},     {1024, 6931},  {32768, 10397}, {65512, 11089},
                                                    {65513, 11090}, {65535, 11090}};
    for (const auto& [level, value] : entries) EXPECT_EQ(LogLevelTable[level], value) << "level " << level;
    // Every entry as its logarithm gives it, though the table takes far fewer.
    for (std::size_t i = 1; i < LogLevelTable.size(); ++i) {
        // Every entry from 1 up is checked against std::log, so the spot values above hold across
        // the whole table.
        ASSERT_EQ(LogLevelTable[i], static_cast<std::int32_t>(std::log(static_cast<double>(i)) * 1000.0))
            << "level " << i;
    }
}

}  // namespace
}  // namespace varnolt
