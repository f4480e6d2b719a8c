// The part of a recording chosen for analysis: what it measures and why it may be refused.
#include "recordinganalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "decodedframes.h"
#include "fixtures.h"
#include "soundfile.h"

namespace varnolt::audio {
namespace {

using varnolt::testing::ScratchFolder;
using varnolt::testing::WriteFile;

// A 440 Hz sine of that many samples, as a mono 16-bit WAV file.
std::string WriteTone(const ScratchFolder& folder, const std::string& name, std::size_t samples, int rate) {
    std::vector<double> sound(samples);
    for (std::size_t n = 0; n < samples; ++n)
        sound[n] = 0.5 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(n) / rate);
    std::string path = folder / name;
    WriteFile(path, EncodeWav(sound, 1, rate, WavSamples::Pcm16));
    return path;
}

RecordingPart Part(double start, std::optional<double> duration, int fps = 30) {
    RecordingPart part;
    part.framesPerSecond = fps;
    part.startSeconds = start;
    part.durationSeconds = duration;
    return part;
}

TEST(RecordingAnalysis, MeasuresThePartAndRefusesOneWithoutFrames) {
    ScratchFolder folder;
    const std::string second = WriteTone(folder, "second.wav", 8000, 8000);  // 1 s at 8 kHz
    const struct Case {
        const char* what;
        RecordingPart part;
        RecordingPartProblem problem;
        std::int64_t frames;
        double seconds;
    } cases[] = {
        {"whole", Part(0, std::nullopt), RecordingPartProblem::None, 30, 1.0},
        {"whole in 1/15 s", Part(0, std::nullopt, 15), RecordingPartProblem::None, 15, 1.0},
        {"second half", Part(0.5, std::nullopt), RecordingPartProblem::None, 15, 0.5},
        {"duration past the end", Part(0.5, 10.0), RecordingPartProblem::None, 15, 0.5},
        {"a tenth in 1/60 s", Part(0.25, 0.1, 60), RecordingPartProblem::None, 6, 0.1},
        // A part that ends inside a frame still gets that frame.
        {"last sample", Part(7999.0 / 8000, std::nullopt), RecordingPartProblem::None, 1, 1.0 / 8000},
        {"one sample", Part(0, 1.0 / 8000), RecordingPartProblem::None, 1, 1.0 / 8000},
        {"at the end", Part(1.0, std::nullopt), RecordingPartProblem::StartPastEnd, 0, 0},
        {"past the end", Part(5.0, 1.0), RecordingPartProblem::StartPastEnd, 0, 0},
        {"under a sample", Part(0.5, 1e-5), RecordingPartProblem::NoSound, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordingAnalysis analysis(second, c.part);
        EXPECT_EQ(analysis.Problem(), c.problem);
        EXPECT_EQ(analysis.FrameCount(), c.frames);
        EXPECT_DOUBLE_EQ(analysis.PartSeconds(), c.seconds);
        EXPECT_DOUBLE_EQ(analysis.RecordingSeconds(), 1.0);
    }
}

TEST(RecordingAnalysis, RefusesMoreFramesThanAnAnalysisFileHolds) {
    ScratchFolder folder;
    // At 1 kHz and 1/30 s: 599966 samples make 17998.98 frames, rounded up to the most a file
    // holds; one sample more makes a frame more.
    ASSERT_EQ(kMaxAnalysisFrames, 17999);
    const std::string fits = WriteTone(folder, "fits.wav", 599966, 1000);
    const std::string over = WriteTone(folder, "over.wav", 599967, 1000);
    const struct Case {
        const std::string* path;
        RecordingPart part;
        RecordingPartProblem problem;
        std::int64_t frames;
    } cases[] = {
        {&fits, Part(0, std::nullopt), RecordingPartProblem::None, 17999},
        {&over, Part(0, std::nullopt), RecordingPartProblem::TooManyFrames, 18000},
        {&over, Part(0, std::nullopt, 60), RecordingPartProblem::TooManyFrames, 35999},
        {&over, Part(0, std::nullopt, 15), RecordingPartProblem::None, 9000},
        {&over, Part(0, 300.0), RecordingPartProblem::None, 9000},
        {&over, Part(1.0, std::nullopt), RecordingPartProblem::None, 17970},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.path + " at " + std::to_string(c.part.framesPerSecond));
        const RecordingAnalysis analysis(*c.path, c.part);
        EXPECT_EQ(analysis.Problem(), c.problem);
        EXPECT_EQ(analysis.FrameCount(), c.frames);
    }
}

// Each frame is reported when analysed and, for the closest pick, again when picked.
TEST(RecordingAnalysis, RunAnalysesEveryFrameOfThePartAndReportsEach) {
    ScratchFolder folder;
    RecordingAnalysis analysis(WriteTone(folder, "second.wav", 8000, 8000), Part(0.5, std::nullopt));
    ASSERT_EQ(analysis.Problem(), RecordingPartProblem::None);
    std::vector<std::int64_t> done;
    const Analysis analysed = analysis.Run([&](std::int64_t step, std::int64_t total) {
        EXPECT_EQ(total, 30);
        done.push_back(step);
    });
    ASSERT_EQ(done.size(), 30u);
    for (std::size_t f = 0; f < done.size(); ++f) EXPECT_EQ(done[f], static_cast<std::int64_t>(f) + 1);
    const DecodedFrames decoded = DecodePartialFrames(AnalysisFileBytes(analysed));
    EXPECT_EQ(decoded.frameRateCode, 30);
    ASSERT_EQ(decoded.frames.size(), 15u);
    // The tone sounds in every frame, as its loudest partial.
    for (const auto& frame : decoded.frames) {
        ASSERT_FALSE(frame.empty());
        EXPECT_NEAR(frame.front().frequency, 440.0, 5.0);
    }
    EXPECT_GE(analysis.PartialCount(), 15u);
}

// Twelve sines a frame, as many partials asked for, and what the bands hold beside them:
// every sine's power where its frequency lies.
TEST(RecordingAnalysis, FramesHoldAsManyPartialsAsAskedAndTheBandsPowers) {
    ScratchFolder folder;
    constexpr int kRate = 22050;
    const double hertz[] = {300, 520, 760, 1100, 1900, 2450, 3100, 3700, 4600, 5600, 6700, 7900};
    std::vector<double> sound(kRate / 2);
    for (std::size_t n = 0; n < sound.size(); ++n) {
        for (const double f : hertz)
            sound[n] += 0.05 * std::sin(2 * std::numbers::pi * f * static_cast<double>(n) / kRate);
    }
    const std::string path = folder / "twelve.wav";
    WriteFile(path, EncodeWav(sound, 1, kRate, WavSamples::Float32));
    RecordingPart part = Part(0, std::nullopt, 60);
    part.settings.maxPartials = 12;
    RecordingAnalysis analysis(path, part);
    const RecordingFrames frames = analysis.RunFrames(nullptr);
    EXPECT_EQ(frames.framesPerSecond, 60);
    ASSERT_EQ(frames.partials.size(), 30u);
    ASSERT_EQ(frames.bands.size(), 30u);
    // A frame well inside the sound: four sines below 1.5 kHz, four to 4 kHz, four above.
    const std::size_t middle = 15;
    EXPECT_EQ(frames.partials[middle].size(), 12u);
    for (const double power : frames.bands[middle]) EXPECT_NEAR(power, 4 * 0.05 * 0.05 / 2, 0.005 * 0.05 * 0.05);
}

}  // namespace
}  // namespace varnolt::audio
