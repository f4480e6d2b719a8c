// varnolt preview through the real command.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "analysisstream.h"
#include "childprocess.h"
#include "fixtures.h"
#include "mmlwriter.h"
#include "soundfile.h"

namespace varnolt::audio {
namespace {

using namespace varnolt::testing;

std::string Program(const std::vector<std::string>& playLines) {
    std::string text(kProgramSetUpLines);
    for (const std::string& line : playLines) text += line + "\r\n";
    return text;
}

std::vector<double> Preview(const ScratchFolder& folder, const std::string& program, int rate = 48000) {
    WriteFile(folder / "tune.txt", program);
    const ProcessResult run = RunVarnoltInEnglish({"preview", "--rate", std::to_string(rate), folder / "tune.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    MonoSoundReader reader(folder / "tune.preview.wav");
    EXPECT_EQ(reader.Info().sampleRate, rate);
    std::vector<double> samples(static_cast<std::size_t>(reader.Info().frames));
    samples.resize(reader.Read(samples.data(), samples.size()));
    return samples;
}

constexpr std::size_t kTickSamples = 800;  // a 1/60 s tick at 48 kHz

double Rms(const std::vector<double>& sound, std::size_t first, std::size_t end) {
    double squares = 0;
    for (std::size_t n = first; n < end; ++n) squares += sound[n] * sound[n];
    return std::sqrt(squares / static_cast<double>(end - first));
}

// Zero crossings upward per second over a stretch: the pitch of a lone sine.
double Frequency(const std::vector<double>& sound, std::size_t first, std::size_t end, int rate) {
    std::size_t firstUp = 0, lastUp = 0, ups = 0;
    for (std::size_t n = first + 1; n < end; ++n) {
        if (sound[n - 1] < 0 && sound[n] >= 0) {
            if (ups == 0) firstUp = n;
            lastUp = n;
            ++ups;
        }
    }
    return static_cast<double>(ups - 1) * static_cast<double>(rate) / static_cast<double>(lastUp - firstUp);
}

TEST(Preview, OneNoteSoundsAtItsPitchForItsTicks) {
    ScratchFolder folder;
    // A of octave 4 for 20 frames of 1/30 s (40 ticks), then a rest of 6 frames.
    std::string notes = "@63T120L60V15O4A";
    for (int i = 1; i < 20; ++i) notes += "&A";
    const std::vector<double> sound = Preview(folder, Program({"1000 PLAY#2,\"" + notes + "&R10\""}));
    ASSERT_EQ(sound.size(), 26u * 2 * 800);
    EXPECT_NEAR(Frequency(sound, 100, 40 * 800 - 100, 48000), 440.0, 1.0);
    // Sounding to its last tick, near silence once its release (1.4 ms) is over: what
    // remains is the output coupling's tail, as on the chip.
    EXPECT_GT(Rms(sound, 39 * kTickSamples, 40 * kTickSamples), 0.6);
    EXPECT_LT(Rms(sound, 40 * kTickSamples + 96, sound.size()), 0.01);
    // Let go, not cut: no sample jumps to silence.
    double largestStep = 0;
    for (std::size_t n = 1; n < sound.size(); ++n)
        largestStep = std::max(largestStep, std::abs(sound[n] - sound[n - 1]));
    EXPECT_LT(largestStep, 0.15);
}

TEST(Preview, TwoVolumeStepsAreThreeDecibels) {
    ScratchFolder folder;
    const std::vector<double> sound =
        Preview(folder, Program({"1000 PLAY#2,\"@63T120L10V15O5C&V13C\""}));  // 12 ticks each
    const double loud = Rms(sound, kTickSamples, 11 * kTickSamples);
    const double soft = Rms(sound, 13 * kTickSamples, 23 * kTickSamples);
    EXPECT_NEAR(20 * std::log10(loud / soft), 3.0, 0.05);
}

TEST(Preview, PlaysWhatConvertWritesAndRefusesWhatItCannot) {
    ScratchFolder folder;
    // The bundled example: four channels for four seconds.
    std::filesystem::copy_file(VARNOLT_EXAMPLES_DIR "/glide.txt", folder / "glide.txt");
    const ProcessResult example = RunVarnoltInEnglish({"preview", folder / "glide.txt"});
    ASSERT_EQ(example.status, 0) << example.err;
    EXPECT_EQ(example.out,
              folder / "glide.txt" + " \u2192 " + folder / "glide.preview.wav" + ": 4.00 s from 4 channels\n");

    const struct {
        std::string program;
        std::string problem;
    } refused[] = {
        {"10 _MUSIC(1,0,1,1,1,1,1)\r\n1000 PLAY#2,\"@63A\"\r\n", "line 1000: the set-up lines before the first PLAY"},
        {Program({"1000 PLAY#2,\"@63A\"", "1010 BEEP"}), "line 1010: only PLAY #2 statements"},
        {Program({"1000 PLAY#2,\"@2A\""}), "line 1000: PLAY string 1: voice @2 is not modelled"},
        {Program({"1000 PLAY#2,\"@63A\",\"C\""}), "line 1000: PLAY string 2: a note before @63"},
        {Program({"1000 PLAY#2,\"@63A\"", "1010 PLAY#2,\"O9A\""}),
         "line 1010: PLAY string 1: octave O9 at character 1"},
        {Program({"1000 PLAY#2,\"@63AX\""}), "line 1000: PLAY string 1: 'X' at character 5 is not an MML command"},
        // 45 minutes of whole notes at the slowest tempo.
        {Program({"1000 PLAY#2,\"@63T32L1" + std::string(120, 'A') + "\"",
                  "1010 PLAY#2,\"" + std::string(120, 'A') + "\"", "1020 PLAY#2,\"" + std::string(120, 'A') + "\""}),
         "line 1010: PLAY string 1: the program plays for more than the 25 minutes a preview renders"},
        {Program({"1000 PLAY#2,\"@63A\" : PLAY#2,\"B\""}), "line 1000: only a line of one PLAY #2 statement"},
        // The chip has nine channels, and _MUSIC(1,0,1,1,1,1,1) gives five of them.
        {Program({"1000 PLAY#2,\"@63A\",,,,,\"B\""}),
         "line 1000: PLAY string 6: the set-up lines give five FM channels"},
    };
    for (const auto& c : refused) {
        WriteFile(folder / "bad.txt", c.program);
        const ProcessResult run = RunVarnoltInEnglish({"preview", folder / "bad.txt"});
        EXPECT_EQ(run.status, 1) << c.problem;
        EXPECT_NE(run.err.find(folder / "bad.txt: " + c.problem), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "bad.preview.wav"));
    }
    // A line LOAD would cut plays whole, with a warning.
    const std::string notes = "@63V15O4" + std::string(140, 'A');
    WriteFile(folder / "long.txt", Program({"1000 PLAY#2,\"" + notes + "\",\"" + notes + "\""}));
    const ProcessResult longLine = RunVarnoltInEnglish({"preview", folder / "long.txt"});
    EXPECT_EQ(longLine.status, 0);
    EXPECT_NE(longLine.err.find(folder / "long.txt: warning: line 1000: the line is 313 characters long"),
              std::string::npos)
        << longLine.err;
    // So does a program too large for the MSX's memory.
    std::vector<std::string> lines = {"1000 PLAY#2,\"@63T255L64V15O4A\""};
    for (int line = 1010; line < 4000; line += 10) lines.push_back(std::to_string(line) + " PLAY#2,\"" + notes + "\"");
    WriteFile(folder / "large.txt", Program(lines));
    const ProcessResult large = RunVarnoltInEnglish({"preview", folder / "large.txt"});
    EXPECT_EQ(large.status, 0);
    EXPECT_NE(large.err.find(folder / "large.txt: warning: line "), std::string::npos) << large.err;
    EXPECT_NE(large.err.find(": LOAD stops here, out of memory: the program needs "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder / "large.preview.wav"));

    // An empty argument leaves its channel idle; L takes dots as notes do.
    WriteFile(folder / "odd.txt", Program({"1000 PLAY#2,\"@63T120L4.C\",,\"@63L60D\""}));
    const ProcessResult odd = RunVarnoltInEnglish({"preview", folder / "odd.txt"});
    EXPECT_EQ(odd.status, 0) << odd.err;
    EXPECT_EQ(odd.out, folder / "odd.txt" + " \u2192 " + folder / "odd.preview.wav" + ": 0.75 s from 3 channels\n");
    // A program that ends on a rest plays to the rest's end and says where it falls silent.
    WriteFile(folder / "rest.txt", Program({"1000 PLAY#2,\"@63T120L4CR4\""}));
    const ProcessResult rest = RunVarnoltInEnglish({"preview", folder / "rest.txt"});
    EXPECT_EQ(rest.out, folder / "rest.txt" + " \u2192 " + folder / "rest.preview.wav" +
                            ": 1.00 s from 1 channel (silent from 0.50 s)\n");

    EXPECT_EQ(RunVarnoltInEnglish({"preview", "--rate", "100", folder / "glide.txt"}).status, 2);
    EXPECT_EQ(RunVarnoltInEnglish({"preview", "-o", "a.wav", "--output", "b.wav", folder / "glide.txt"}).status, 2);
    EXPECT_EQ(RunVarnoltInEnglish({"preview", folder / "missing.txt"}).status, 1);
    EXPECT_EQ(RunVarnoltInEnglish({"preview", "-o", folder / "glide.txt", folder / "glide.txt"}).status, 1);
}

// An analysis file previewed is its own stream (as vgm and rom write it) through the chip
// model: each partial at its nearest F-number, on as many channels as asked.
TEST(Preview, AnAnalysisPlaysItsOwnStream) {
    ScratchFolder folder;
    // 445 Hz: F-number 293 in block 3 makes 444.6 Hz, where a program would play A at 440.
    WriteFile(folder / "one.dat", AnalysisFileBuilder().Frames(30, 1000000, 4450).Trailer(30).Bytes());
    const ProcessResult one =
        RunVarnoltInEnglish({"preview", "--rate", "48000", "--channels", "1", folder / "one.dat"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, folder / "one.dat" + " \u2192 " + folder / "one.preview.wav" + ": 1.00 s from 1 channel\n");
    MonoSoundReader oneReader(folder / "one.preview.wav");
    std::vector<double> sound(static_cast<std::size_t>(oneReader.Info().frames));
    sound.resize(oneReader.Read(sound.data(), sound.size()));
    ASSERT_EQ(sound.size(), std::size_t{30} * 2 * kTickSamples);
    EXPECT_NEAR(Frequency(sound, 100, sound.size() - 100, 48000), msx::ChipFrequency({293, 3}), 0.3);

    // Eight partials, gliding and at eight levels, on eight channels: the samples are the
    // chip model's of the stream, to the WAV's 16 bits.
    AnalysisFileBuilder eight;
    for (int f = 0; f < 20; ++f) {
        std::array<PartialEntry, 8> partials{};
        for (int p = 0; p < 8; ++p) partials[p] = {1000000 >> p, 2000 + 1500 * p + 20 * f};
        eight.Frame(partials);
    }
    const std::string bytes = eight.Trailer(60).Bytes();
    WriteFile(folder / "eight.dat", bytes);
    const ProcessResult run = RunVarnoltInEnglish({"preview", "--rate", "48000", folder / "eight.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, folder / "eight.dat" + " \u2192 " + folder / "eight.preview.wav" + ": 0.33 s from 8 channels\n");
    ConversionOptions options;
    options.framesPerSecond = kFrameRateOfTheFile;
    options.channelCount = 8;
    msx::AnalysisStream made;
    ASSERT_TRUE(msx::StreamOfAnalysis(testing::DecodedAnalysis(bytes), options, made).Succeeded());
    const std::vector<double> expected =
        msx::RenderStream(made.stream, 8, msx::LoudestChannelSum(made.stream, 8), 48000);
    MonoSoundReader reader(folder / "eight.preview.wav");
    std::vector<double> samples(static_cast<std::size_t>(reader.Info().frames));
    samples.resize(reader.Read(samples.data(), samples.size()));
    ASSERT_EQ(samples.size(), expected.size());
    double largest = 0;
    for (std::size_t n = 0; n < samples.size(); ++n) largest = std::max(largest, std::abs(samples[n] - expected[n]));
    EXPECT_LT(largest, 1.5 / 32768);
    EXPECT_GT(Rms(samples, 0, samples.size()), 0.05);  // all eight sound, none cut
}

// Ten minutes of five channels at 44.1 kHz: rendered as written, never whole in memory (the
// sound as doubles and its WAV bytes took 280 MB), and a write cut short mid-way leaves the
// earlier file as it was.
TEST(Preview, ALongPreviewIsWrittenAsItIsRendered) {
    ScratchFolder folder;
    const std::string wholeNotes = "@63T32L1V15O4" + std::string(80, 'A');  // 80 notes of 7.5 s
    std::string line = "1000 PLAY#2";
    for (int channel = 0; channel < 5; ++channel) line += ",\"" + wholeNotes + "\"";
    WriteFile(folder / "long.txt", Program({line}));
    const ProcessResult run = RunVarnoltInEnglish({"preview", folder / "long.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, folder / "long.txt" + " \u2192 " + folder / "long.preview.wav" + ": 600.00 s from 5 channels\n");
    EXPECT_EQ(std::filesystem::file_size(folder / "long.preview.wav"), 44u + 2u * 600 * 44100);
    // AddressSanitizer's shadow and held blocks alone pass the bound.
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(run.maxRssKb, 32 * 1024);
#endif

    const std::string earlier = EncodeWav({0.5, -0.5}, 1, 44100, WavSamples::Pcm16);
    WriteFile(folder / "long.preview.wav", earlier);
    ProcessOptions options{folder.Path().string(), 1 << 20, 60};
    options.locale = "C";
    const ProcessResult cut = RunVarnolt({"preview", "long.txt"}, options);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("long.preview.wav: cannot write the preview: File too large\n"), std::string::npos)
        << cut.err;
    EXPECT_EQ(ReadFile(folder / "long.preview.wav"), earlier);
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "long.txt" || name == "long.preview.wav") << "left " << name;
    }
}

}  // namespace
}  // namespace varnolt::audio
