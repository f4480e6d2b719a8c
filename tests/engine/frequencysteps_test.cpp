// The pitch and note stages read their values from tabulated steps instead of taking a
// logarithm per partial. The logarithm stays the reference: at every step, on both sides
// of it, at every field of the lowest octaves and at random fields over the whole range.
#include "frequencysteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "analysisfile.h"
#include "quantise.h"
#include "scales.h"
#include "worktables.h"

namespace varnolt {
namespace {

// Fields are searched up to the largest int32 value, so the random fields and the step searches
// cover the whole positive range.
constexpr std::int32_t kHighestField = std::numeric_limits<std::int32_t>::max();

// Where a rising whole-number function of the field steps, found by plain bisection.
std::vector<std::int32_t> StepsOf(std::int32_t (*value)(std::int32_t field)) {
    std::vector<std::int32_t> steps;
    for (std::int32_t v = value(1) + 1; v <= value(kHighestField); ++v) {
        std::int64_t below = 0;
        std::int64_t reaching = kHighestField;
        // The loop keeps value(reaching) >= v and treats below as under v, so it ends with
        // reaching at the first field that reaches v; the function must not fall as the field
        // rises.
        while (reaching - below > 1) {
            // The bounds are 64-bit so that adding them cannot overflow near the largest field.
            const std::int64_t middle = below + (reaching - below) / 2;
            (value(static_cast<std::int32_t>(middle)) >= v ? reaching : below) = middle;
        }
        // A function that rises by more than one at a field pushes that field once for each value
        // it passes.
        steps.push_back(static_cast<std::int32_t>(reaching));
    }
    return steps;
}

// Every field up to 5000, each step and its neighbours, and log-uniform random fields.
std::vector<std::int32_t> FieldsToTry(const std::vector<std::int32_t>& steps) {
    std::vector<std::int32_t> fields;
    for (std::int32_t field = 1; field <= 5000; ++field) fields.push_back(field);
    for (const std::int32_t step : steps) {
        // 64-bit arithmetic lets step + 2 pass the int32 limit, and the check below drops those
        // fields along with any below 1.
        for (std::int64_t field = std::int64_t{step} - 2; field <= std::int64_t{step} + 2; ++field) {
            if (field >= 1 && field <= kHighestField) fields.push_back(static_cast<std::int32_t>(field));
        }
    }
    // A fixed seed gives the same random fields on every run.
    std::mt19937_64 random(20261211);
    std::uniform_real_distribution<double> exponent(0.0, 31.0);
    for (int i = 0; i < 100000; ++i) {
        // A uniform exponent puts about as many fields in each octave; the min keeps a result
        // rounded up to 2^31 inside int32.
        fields.push_back(static_cast<std::int32_t>(std::min(std::exp2(exponent(random)), double{kHighestField})));
    }
    fields.push_back(kHighestField);
    return fields;
}

std::vector<std::uint8_t> ImageOfFields(const std::vector<std::int32_t>& fields, int perFrame, int& frameCount) {
    // This is a rounded-up division: 7 fields at 5 per frame make 2 frames.
    frameCount = static_cast<int>((fields.size() + perFrame - 1) / perFrame);
    // There is room for one record more than the frames, left zero, and so are the unused partials
    // of the last frame.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(frameCount + 1) * kRecordBytes);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int frame = static_cast<int>(i / perFrame);
        const int partial = static_cast<int>(i % perFrame);
        SetPartialLevel(image.data(), frame, partial, 65535);
        SetPartialFrequency(image.data(), frame, partial, fields[i]);
    }
    return image;
}

TEST(FrequencySteps, PitchTableMatchesTheLogarithmEverywhere) {
    const std::vector<std::int32_t> steps = StepsOf(PitchOfFrequencyField);
    // Pinning the count catches a changed pitch function before any field is compared.
    ASSERT_EQ(steps.size(), 887u + 228u);
    std::vector<std::int32_t> fields = FieldsToTry(steps);
    // Fields of zero and below are appended after the steps, so the table is also checked where no
    // logarithm exists.
    fields.insert(fields.end(), {0, -1, -4400, std::numeric_limits<std::int32_t>::min()});
    ASSERT_GE(fields.size(), static_cast<std::size_t>(kValuesWorthSteps));  // else no steps are read
    int frameCount = 0;
    const std::vector<std::uint8_t> image = ImageOfFields(fields, 5, frameCount);
    BuildPitchTable(image.data(), frameCount, 5, PitchTable);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Rows are kTablePartials wide and only the first five are filled: i = 7 reads row 1,
        // partial 2.
        ASSERT_EQ(PitchTable[i / 5 * kTablePartials + i % 5], PitchOfFrequencyField(fields[i]))
            << "field " << fields[i];
    }
}

std::int32_t NoteNumberOfField(std::int32_t field) {
    // Fields are tenths of hertz; adding 0.5 and truncating rounds the semitone count to the
    // nearest note.
    return static_cast<std::int32_t>(std::trunc(SemitonesOf(field / 10.0) + 0.5));
}
std::int32_t SoundsAtField(std::int32_t field) { return SemitonesOf(field / 10.0) >= 12.0 ? 1 : 0; }

TEST(FrequencySteps, NotesAndMutesMatchTheLogarithmEverywhere) {
    std::vector<std::int32_t> steps = StepsOf(NoteNumberOfField);
    ASSERT_EQ(steps.size(), 283u + 88u);
    const std::vector<std::int32_t> muteStep = StepsOf(SoundsAtField);
    // Only the single field 328 switches sounding on.
    ASSERT_EQ(muteStep, std::vector<std::int32_t>{328});
    // The mute step joins the note steps so its neighbours are tried too.
    steps.push_back(muteStep[0]);
    std::vector<std::int32_t> fields = FieldsToTry(steps);
    fields.insert(fields.end(), {0, -1, -4400, std::numeric_limits<std::int32_t>::min()});
    ASSERT_GE(fields.size(), static_cast<std::size_t>(kValuesWorthSteps));
    int frameCount = 0;
    const std::vector<std::uint8_t> image = ImageOfFields(fields, 5, frameCount);
    BuildLevelAndFrequencyTables(image.data(), frameCount, 65535, LevelTable, FrequencyTable);
    QuantiseNotesAndVolumes(frameCount, 100, LevelTable, FrequencyTable, NoteVolumeTable);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const NoteVolume expected = QuantiseChannel(fields[i] / 10.0, 65535.0, 100);
        // Each frame is ten bytes of note, volume pairs, so with five partials per frame pair i
        // sits at 2 * i.
        ASSERT_EQ(NoteVolumeTable[2 * i], expected.note) << "field " << fields[i];
        ASSERT_EQ(NoteVolumeTable[2 * i + 1], expected.volume) << "field " << fields[i];
    }
}

// The search itself, from guesses that are far off or no number at all.
TEST(FrequencySteps, FirstHertzIsFoundFromAnyGuess) {
    const auto sounds = [](double hertz) { return SemitonesOf(hertz) >= 12.0 ? 1 : 0; };
    for (const double guess : {32.8, 0.0, -5.0, 1e12, std::nan(""), 32.7, 30.0, 100.0}) {
        // The unary + turns the capture-free lambda into a plain function pointer.
        EXPECT_EQ(FirstHertzReaching(+sounds, 1, 1, guess), 32.8) << "guess " << guess;
    }
}

}  // namespace
}  // namespace varnolt
