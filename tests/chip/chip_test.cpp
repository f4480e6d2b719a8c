// The preview against an independent chip: each program's VGM file (varnolt vgm) replayed
// into openMSX's YM2413, recorded, and compared with varnolt preview of the same program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "fixtures.h"
#include "mmlwriter.h"
#include "openmsxchip.h"
#include "process.h"
#include "programscore.h"
#include "soundfile.h"
#include "spectraldistance.h"
#include "vgmfile.h"

namespace varnolt::testing {
namespace {

constexpr int kRate = msx::kStreamRate;
constexpr double kQuietDbfs = -40;  // levels are compared where the chip is louder than this
// Levels are compared per frame of 1/30 s, the analysis's own unless it says otherwise.
constexpr std::size_t kFrameSamples = 2 * msx::kSamplesPerTick;

ProcessResult Varnolt(const std::vector<std::string>& arguments) {
    ProcessOptions options;
    options.locale = "C";
    options.timeoutSeconds = 300;
    return RunVarnolt(arguments, options);
}

// Where the preview's start lies in the chip's recording: both are silent, exactly, until
// the first note strikes at once (a millisecond's ramp in the preview), so the first sample
// above -60 dBFS marks it in each, to a few samples.
std::size_t ChipDelay(const std::vector<double>& preview, const std::vector<double>& chip) {
    const auto onset = [](const std::vector<double>& sound) {
        const auto loud = std::ranges::find_if(sound, [](double sample) { return std::abs(sample) > 1e-3; });
        return static_cast<std::size_t>(loud - sound.begin());
    };
    const std::size_t fromPreview = onset(preview), fromChip = onset(chip);
    return fromChip > fromPreview ? fromChip - fromPreview : 0;
}

double Decibels(double rms) { return 20 * std::log10(std::max(rms, 1e-12)); }

double Rms(const std::vector<double>& sound, std::size_t first, std::size_t count) {
    double squares = 0;
    for (std::size_t n = first; n < first + count; ++n) squares += n < sound.size() ? sound[n] * sound[n] : 0;
    return std::sqrt(squares / static_cast<double>(count));
}

// The frequency of the component near expected, from the phase it advances between two
// Hann windows 128 samples apart: a fraction of a hertz where it stands alone.
double FrequencyNear(const std::vector<double>& sound, std::size_t first, std::size_t length, double expected) {
    constexpr std::size_t kHop = 128;
    const double omega = 2 * std::numbers::pi * expected / kRate;
    const auto spectrum = [&](std::size_t start) {
        std::complex<double> sum;
        for (std::size_t n = 0; n < length; ++n) {
            const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(n) / length);
            sum += window * sound[start + n] * std::polar(1.0, -omega * static_cast<double>(n));
        }
        return sum;
    };
    const double advance = std::arg(spectrum(first + kHop) / spectrum(first));
    const double expectedAdvance = omega * kHop;
    const double deviation = std::remainder(advance - expectedAdvance, 2 * std::numbers::pi);
    return (expectedAdvance + deviation) * kRate / (2 * std::numbers::pi * kHop);
}

struct Comparison {
    std::size_t delay = 0;
    double gainDb = 0;  // chip level minus preview level, the median over loud frames
    std::size_t loudFrames = 0;
    double worstLevelDb = 0;
    std::size_t worstLevelFrame = 0;
    std::size_t notesCompared = 0;
    double worstPitchExcess = 0;  // how far past its bound the worst note lies; <= 0 holds
    std::string worstPitch;
    double distanceDb = 0;
};

// A note held over ticks [first, end) of one channel, at one pitch.
struct HeldNote {
    std::int64_t first = 0, end = 0;
    int note = 0;
};

std::vector<std::vector<HeldNote>> HeldNotes(const std::vector<msx::ChannelScore>& channels) {
    std::vector<std::vector<HeldNote>> held(channels.size());
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const std::vector<std::int64_t> boundaries = msx::TickBoundaries(channels[k]);
        bool continues = false;
        for (std::size_t e = 0; e < channels[k].size(); ++e) {
            const msx::ChannelEvent& event = channels[k][e];
            if (event.note >= 0) {
                if (continues && held[k].back().note == event.note) {
                    held[k].back().end = boundaries[e + 1];
                } else {
                    held[k].push_back({boundaries[e], boundaries[e + 1], event.note});
                }
            }
            continues = event.note >= 0 && event.tied;
        }
    }
    return held;
}

Comparison Compare(const std::vector<double>& preview, const std::vector<double>& chip,
                   const std::vector<msx::ChannelScore>& channels) {
    Comparison result;
    result.delay = ChipDelay(preview, chip);
    const std::size_t frames = preview.size() / kFrameSamples;
    std::vector<std::pair<double, double>> levels;  // chip, preview per loud tick
    std::vector<std::size_t> loud;
    for (std::size_t f = 0; f < frames; ++f) {
        const double chipDb = Decibels(Rms(chip, result.delay + f * kFrameSamples, kFrameSamples));
        if (chipDb <= kQuietDbfs) continue;
        levels.emplace_back(chipDb, Decibels(Rms(preview, f * kFrameSamples, kFrameSamples)));
        loud.push_back(f);
    }
    result.loudFrames = levels.size();
    if (!levels.empty()) {
        std::vector<double> differences;
        for (const auto& [c, p] : levels) differences.push_back(c - p);
        std::vector<double> sorted = differences;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
        result.gainDb = sorted[sorted.size() / 2];
        for (std::size_t i = 0; i < differences.size(); ++i) {
            if (std::abs(differences[i] - result.gainDb) > std::abs(result.worstLevelDb)) {
                result.worstLevelDb = differences[i] - result.gainDb;
                result.worstLevelFrame = loud[i];
            }
        }
    }

    // Pitches: each held note long enough to measure, and alone within four bins.
    const std::vector<std::vector<HeldNote>> held = HeldNotes(channels);
    result.worstPitchExcess = -1e9;
    for (std::size_t k = 0; k < held.size(); ++k) {
        for (const HeldNote& note : held[k]) {
            const std::size_t margin = 441;  // 10 ms clear of the strike and the release
            const auto first = static_cast<std::size_t>(note.first * msx::kSamplesPerTick) + margin;
            const auto end = static_cast<std::size_t>(note.end * msx::kSamplesPerTick) - margin;
            if (end <= first + 1024 + 128) continue;
            const std::size_t length = std::min<std::size_t>(std::bit_floor(end - first - 128), 8192);
            const double frequency = msx::NoteFrequency(note.note);
            const double bins = 4.0 * kRate / static_cast<double>(length);
            bool alone = true;
            for (std::size_t j = 0; j < held.size() && alone; ++j) {
                for (const HeldNote& other : held[j]) {
                    const bool overlaps = other.first < note.end && note.first < other.end;
                    if (&other != &note && overlaps && std::abs(msx::NoteFrequency(other.note) - frequency) < bins) {
                        alone = false;
                    }
                }
            }
            if (!alone || first + result.delay + length + 128 > chip.size()) continue;
            const double fromPreview = FrequencyNear(preview, first, length, frequency);
            const double fromChip = FrequencyNear(chip, first + result.delay, length, frequency);
            const double bound = std::max(0.5, 0.001 * fromChip);
            ++result.notesCompared;
            if (std::abs(fromPreview - fromChip) - bound > result.worstPitchExcess) {
                result.worstPitchExcess = std::abs(fromPreview - fromChip) - bound;
                char text[160];
                std::snprintf(text, sizeof text, "channel %zu, note %d at tick %lld: preview %.3f Hz, chip %.3f Hz",
                              k + 1, note.note, static_cast<long long>(note.first), fromPreview, fromChip);
                result.worstPitch = text;
            }
        }
    }

    std::vector<double> aligned(chip.begin() + static_cast<long>(std::min(result.delay, chip.size())), chip.end());
    std::vector<double> scaled = preview;
    for (double& sample : scaled) sample *= std::pow(10.0, result.gainDb / 20);
    result.distanceDb = audio::LogSpectralDistance(aligned, scaled, kRate, 32.7, 8133.6);
    return result;
}

// Makes the VGM file and the preview of a program with the commands, replays the one on the
// chip, compares it with the other, prints the figures and checks the bounds.
void CheckOnChip(const ScratchFolder& folder, const std::string& name) {
    const std::string program = folder / (name + ".txt");
    const ProcessResult vgm = Varnolt({"vgm", program});
    ASSERT_EQ(vgm.status, 0) << vgm.err;
    const ProcessResult previewed = Varnolt({"preview", program});
    ASSERT_EQ(previewed.status, 0) << previewed.err;

    const msx::VgmContents contents = msx::ReadVgmFile(ReadFile(folder / (name + ".vgm")));
    ASSERT_EQ(contents.problem, "");
    const ChipRecording chip = RecordOnChip(contents.stream, folder);
    ASSERT_EQ(chip.problem, "");
    int rate = 0;
    const std::vector<double> preview = audio::ReadWholeMono(folder / (name + ".preview.wav"), rate);
    ASSERT_EQ(rate, kRate);
    const msx::ProgramScore score = msx::ScoreOfProgram(ReadFile(program), msx::kLongestScoreTicks);
    ASSERT_TRUE(score.problems.empty());

    const Comparison c = Compare(preview, chip.samples, score.channels);
    // Kept for a look (and the README's picture) where VARNOLT_CHIP_RECORDINGS names a folder.
    if (const char* keep = std::getenv("VARNOLT_CHIP_RECORDINGS")) {
        std::filesystem::copy_file(folder / "chip.wav", std::string(keep) + "/" + name + ".chip.wav",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(folder / (name + ".preview.wav"), std::string(keep) + "/" + name + ".preview.wav",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::printf(
        "%s: %.2f s, chip %.2f s in openMSX (%.1f s wall), starts %zu samples later, %+.2f dB louder\n"
        "  level: %zu frames above %.0f dBFS, worst %+.2f dB in frame %zu\n"
        "  pitch: %zu held notes, worst %s\n"
        "  log-spectral distance %.2f dB\n",
        name.c_str(), static_cast<double>(preview.size()) / kRate, static_cast<double>(chip.samples.size()) / kRate,
        chip.wallSeconds, c.delay, c.gainDb, c.loudFrames, kQuietDbfs, c.worstLevelDb, c.worstLevelFrame,
        c.notesCompared, c.worstPitch.c_str(), c.distanceDb);
    ::testing::Test::RecordProperty("distance_db", std::to_string(c.distanceDb));
    EXPECT_GT(c.loudFrames, 0u);
    EXPECT_LE(std::abs(c.worstLevelDb), 1.0) << "in frame " << c.worstLevelFrame;
    EXPECT_GT(c.notesCompared, 0u);
    EXPECT_LE(c.worstPitchExcess, 0.0) << c.worstPitch;
    // All of the music was recorded (the recording runs on a tenth of a second).
    EXPECT_GE(chip.samples.size(), c.delay + preview.size());
}

// A program as the converter begins one, then the given PLAY #2 lines from 1000 on.
std::string Program(const std::vector<std::string>& statements) {
    std::string text(kProgramSetUpLines);
    int line = 1000;
    for (const std::string& statement : statements) {
        text += std::to_string(line) + " PLAY#2," + statement + "\r\n";
        line += 10;
    }
    return text;
}

TEST(Chip, EveryNoteOfEveryOctaveAtFullVolume) {
    ScratchFolder folder;
    std::vector<std::string> statements = {"\"@63T120V15L8R4\""};
    for (int octave = 1; octave <= 8; ++octave) {
        statements.push_back("\"O" + std::to_string(octave) + "CC+DD+EFF+GG+AA+B\"");
    }
    WriteFile(folder / "octaves.txt", Program(statements));
    CheckOnChip(folder, "octaves");
}

TEST(Chip, EveryVolumeOnOneNote) {
    ScratchFolder folder;
    std::string volumes = "\"@63T120O4L4R4";
    for (int v = 0; v <= 15; ++v) volumes += "V" + std::to_string(v) + "A";
    WriteFile(folder / "volumes.txt", Program({volumes + "\""}));
    CheckOnChip(folder, "volumes");
}

TEST(Chip, TheExampleProgram) {
    ScratchFolder folder;
    WriteFile(folder / "glide.txt", ReadFile(std::string(VARNOLT_EXAMPLES_DIR) + "/glide.txt"));
    CheckOnChip(folder, "glide");
}

TEST(Chip, ASpokenSentence) {
    const std::string espeak = ProgramOnPath("espeak-ng");
    ASSERT_FALSE(espeak.empty()) << "espeak-ng is not installed (scripts/install-deps installs it)";
    ScratchFolder folder;
    const std::string wav = folder / "sentence.wav";
    ASSERT_EQ(RunProcess({espeak, "-w", wav, "Hello from the MSX. This sentence was analysed into sine waves."}).status,
              0);
    ASSERT_EQ(Varnolt({"analyse", wav}).status, 0);
    const ProcessResult converted = Varnolt({"convert", "--channels", "5", folder / "sentence.dat"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    CheckOnChip(folder, "sentence");
}

}  // namespace
}  // namespace varnolt::testing
