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

#include "childprocess.h"
#include "fixtures.h"
#include "mmlwriter.h"
#include "openmsxchip.h"
#include "programscore.h"
#include "soundfile.h"
#include "spectraldistance.h"
#include "vgmreader.h"

namespace varnolt::testing {
namespace {

constexpr int kRate = msx::kStreamRate;
constexpr double kQuietDbfs = -40;  // levels are compared where the chip is louder than this
// Levels are compared per frame of 1/30 s, the analysis's own unless it says otherwise.
constexpr std::size_t kFrameSamples = std::size_t{2} * msx::kSamplesPerTick;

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
            const double window =
                0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(length));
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
    // Frames in which two channels sound one note: their sum swings with their phases,
    // which the chip sets to a few microseconds (at 5 kHz, 3 us turn a note by a tenth of a
    // cycle). Reported apart, not bounded.
    std::size_t unisonFrames = 0;
    double worstUnisonDb = 0;
    // Frames in which every channel rests: what sounds there is the tail of the notes
    // before (their release and the output's high-pass), not a level. Reported apart too.
    std::size_t restFrames = 0;
    double worstRestDb = 0;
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

// Where each tick begins in a sound, in samples: ScoreTicks + 1 places.
using TickPlaces = std::vector<std::int64_t>;

TickPlaces EvenTicks(std::size_t ticks, std::int64_t delay) {
    TickPlaces places(ticks + 1);
    for (std::size_t t = 0; t < places.size(); ++t)
        places[t] = delay + static_cast<std::int64_t>(t) * msx::kSamplesPerTick;
    return places;
}

// The preview and the chip's recording, each with the places of the ticks in it.
Comparison Compare(const std::vector<double>& preview, const TickPlaces& inPreview, const std::vector<double>& chip,
                   const TickPlaces& inChip, const std::vector<msx::ChannelScore>& channels) {
    Comparison result;
    result.delay = static_cast<std::size_t>(inChip[0] - inPreview[0]);
    const std::size_t frames = (inPreview.size() - 1) / 2;
    const std::vector<std::vector<HeldNote>> held = HeldNotes(channels);
    std::vector<bool> unison(frames);
    std::vector<bool> sounding(frames);
    for (const std::vector<HeldNote>& notes : held) {
        for (const HeldNote& note : notes) {
            for (std::int64_t f = note.first / 2; f <= (note.end - 1) / 2 && f < static_cast<std::int64_t>(frames);
                 ++f) {
                sounding[static_cast<std::size_t>(f)] = true;
            }
        }
    }
    for (std::size_t k = 0; k < held.size(); ++k) {
        for (std::size_t j = k + 1; j < held.size(); ++j) {
            for (const HeldNote& a : held[k]) {
                for (const HeldNote& b : held[j]) {
                    if (a.note != b.note || a.end <= b.first || b.end <= a.first) continue;
                    const std::int64_t first = std::max(a.first, b.first), end = std::min(a.end, b.end);
                    for (std::int64_t f = first / 2; f <= (end - 1) / 2 && f < static_cast<std::int64_t>(frames); ++f) {
                        unison[static_cast<std::size_t>(f)] = true;
                    }
                }
            }
        }
    }
    std::vector<std::pair<double, double>> levels;  // chip, preview per loud frame
    std::vector<std::size_t> loud;
    for (std::size_t f = 0; f < frames; ++f) {
        const double chipDb = Decibels(Rms(chip, static_cast<std::size_t>(inChip[2 * f]), kFrameSamples));
        if (chipDb <= kQuietDbfs) continue;
        levels.emplace_back(chipDb, Decibels(Rms(preview, static_cast<std::size_t>(inPreview[2 * f]), kFrameSamples)));
        loud.push_back(f);
    }
    result.loudFrames = levels.size();
    if (!levels.empty()) {
        std::vector<double> differences;
        differences.reserve(levels.size());
        for (const auto& [c, p] : levels) differences.push_back(c - p);
        std::vector<double> sorted = differences;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
        result.gainDb = sorted[sorted.size() / 2];
        for (std::size_t i = 0; i < differences.size(); ++i) {
            const double off = differences[i] - result.gainDb;
            if (!sounding[loud[i]]) {
                ++result.restFrames;
                if (std::abs(off) > std::abs(result.worstRestDb)) result.worstRestDb = off;
            } else if (unison[loud[i]]) {
                ++result.unisonFrames;
                if (std::abs(off) > std::abs(result.worstUnisonDb)) result.worstUnisonDb = off;
            } else if (std::abs(off) > std::abs(result.worstLevelDb)) {
                result.worstLevelDb = off;
                result.worstLevelFrame = loud[i];
            }
        }
    }

    // Pitches: each held note long enough to measure, and alone within four bins.
    result.worstPitchExcess = -1e9;
    for (std::size_t k = 0; k < held.size(); ++k) {
        for (const HeldNote& note : held[k]) {
            const std::size_t margin = 441;  // 10 ms clear of the strike and the release
            const auto first = static_cast<std::size_t>(inPreview[static_cast<std::size_t>(note.first)]) + margin;
            const auto end = static_cast<std::size_t>(inPreview[static_cast<std::size_t>(note.end)]) - margin;
            const std::size_t there = static_cast<std::size_t>(inChip[static_cast<std::size_t>(note.first)]) + margin;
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
            if (!alone || there + length + 128 > chip.size()) continue;
            const double fromPreview = FrequencyNear(preview, first, length, frequency);
            const double fromChip = FrequencyNear(chip, there, length, frequency);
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

    std::vector<double> aligned(
        chip.begin() + std::min<std::int64_t>(inChip[0], static_cast<std::int64_t>(chip.size())), chip.end());
    std::vector<double> scaled(preview.begin() + inPreview[0], preview.end());
    for (double& sample : scaled) sample *= std::pow(10.0, result.gainDb / 20);
    result.distanceDb = audio::LogSpectralDistance(aligned, scaled, kRate, 32.7, 8133.6);
    return result;
}

// The preview of a program, as varnolt preview writes it, and its score.
struct Previewed {
    std::vector<double> sound;
    msx::ProgramScore score;
};

Previewed PreviewOf(const ScratchFolder& folder, const std::string& name) {
    Previewed previewed;
    const std::string program = folder / (name + ".txt");
    const ProcessResult run = Varnolt({"preview", program});
    EXPECT_EQ(run.status, 0) << run.err;
    int rate = 0;
    previewed.sound = audio::ReadWholeMono(folder / (name + ".preview.wav"), rate);
    EXPECT_EQ(rate, kRate);
    previewed.score = msx::ScoreOfProgram(ReadFile(program), msx::kLongestScoreTicks);
    EXPECT_TRUE(previewed.score.problems.empty());
    return previewed;
}

// Prints the figures of a comparison and checks the bounds.
// name: the program's; label: what the figures are headed with.
void Report(const ScratchFolder& folder, const std::string& name, const std::string& label, const Previewed& preview,
            const ChipRecording& chip, const Comparison& c) {
    // Kept for a look (and the README's picture) where VARNOLT_CHIP_RECORDINGS names a folder.
    if (const char* keep = std::getenv("VARNOLT_CHIP_RECORDINGS")) {
        std::filesystem::copy_file(folder / "chip.wav", std::string(keep) + "/" + label + ".chip.wav",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(folder / (name + ".preview.wav"), std::string(keep) + "/" + name + ".preview.wav",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::printf(
        "%s: %.2f s, chip %.2f s in openMSX (%.1f s wall), starts %zu samples later, %+.2f dB louder\n"
        "  level: %zu frames above %.0f dBFS, worst %+.2f dB in frame %zu; %zu with two channels on one "
        "note, worst %+.2f dB; %zu where all rest, worst %+.2f dB\n"
        "  pitch: %zu held notes, worst %s\n"
        "  log-spectral distance %.2f dB\n",
        label.c_str(), static_cast<double>(preview.sound.size()) / kRate,
        static_cast<double>(chip.samples.size()) / kRate, chip.wallSeconds, c.delay, c.gainDb, c.loudFrames, kQuietDbfs,
        c.worstLevelDb, c.worstLevelFrame, c.unisonFrames, c.worstUnisonDb, c.restFrames, c.worstRestDb,
        c.notesCompared, c.worstPitch.c_str(), c.distanceDb);
    ::testing::Test::RecordProperty("distance_db", std::to_string(c.distanceDb));
    EXPECT_GT(c.loudFrames, 0u);
    EXPECT_LE(std::abs(c.worstLevelDb), 1.0) << "in frame " << c.worstLevelFrame;
    EXPECT_GT(c.notesCompared, 0u);
    EXPECT_LE(c.worstPitchExcess, 0.0) << c.worstPitch;
}

// Makes the VGM file and the preview of a program with the commands, replays the one on the
// chip and compares it with the other.
void CheckOnChip(const ScratchFolder& folder, const std::string& name) {
    const ProcessResult vgm = Varnolt({"vgm", folder / (name + ".txt")});
    ASSERT_EQ(vgm.status, 0) << vgm.err;
    const Previewed preview = PreviewOf(folder, name);
    const msx::VgmContents contents = msx::ReadVgmFile(ReadFile(folder / (name + ".vgm")));
    ASSERT_EQ(contents.problem, "");
    const ChipRecording chip = RecordOnChip(contents.stream, folder);
    ASSERT_EQ(chip.problem, "");
    const std::size_t ticks = static_cast<std::size_t>(msx::ScoreTicks(preview.score.channels));
    const Comparison c = Compare(preview.sound, EvenTicks(ticks, 0), chip.samples,
                                 EvenTicks(ticks, static_cast<std::int64_t>(ChipDelay(preview.sound, chip.samples))),
                                 preview.score.channels);
    Report(folder, name, name, preview, chip, c);
    // All of the music was recorded (the recording runs on a tenth of a second).
    EXPECT_GE(chip.samples.size(), c.delay + preview.sound.size());
}

// Makes the cartridge and the preview of a program with the commands, runs the one on the
// machine and compares it with the other. The player writes each tick's registers on a
// VDP interrupt, within half a frame of the tick's time: each tick is compared where the
// log of the chip's writes puts it.
void CheckCartridgeOnChip(const ScratchFolder& folder, const std::string& name, Machine kind = Machine::At60Hz) {
    const ProcessResult rom = Varnolt({"rom", folder / (name + ".txt")});
    ASSERT_EQ(rom.status, 0) << rom.err;
    std::printf("%s", rom.out.substr(rom.out.find(name + ".txt")).c_str());
    const Previewed preview = PreviewOf(folder, name);
    const msx::RegisterStream stream = msx::StreamOfScore(preview.score.channels);
    const double seconds = static_cast<double>(stream.endSample) / kRate;
    const ChipRecording chip = RecordCartridgeOnChip(folder / (name + ".rom"), seconds, folder, kind);
    ASSERT_EQ(chip.problem, "");

    // The chip got every write of the stream, in order, and then the player's key-offs of all
    // nine channels and the rhythm.
    ASSERT_EQ(chip.dataWrites.size(), stream.writes.size() + 10);
    for (std::size_t i = 0; i < stream.writes.size(); ++i) {
        ASSERT_EQ(chip.dataWrites[i].second, stream.writes[i].value) << "write " << i;
    }
    // Each tick's place: its first write's time; ticks without writes in between, evenly
    // (nothing changes there, so it matters little).
    const std::size_t ticks = static_cast<std::size_t>(msx::ScoreTicks(preview.score.channels));
    std::vector<double> known(ticks + 1, -1);
    for (std::size_t i = 0; i < stream.writes.size(); ++i) {
        const auto tick = static_cast<std::size_t>(stream.writes[i].sample / msx::kSamplesPerTick);
        if (tick <= ticks && known[tick] < 0) known[tick] = chip.dataWrites[i].first;
    }
    TickPlaces places(ticks + 1);
    std::size_t before = 0;  // the last tick with a place of its own (tick 0 has the instrument's)
    for (std::size_t t = 0; t <= ticks; ++t) {
        if (known[t] >= 0) before = t;
        std::size_t after = t;
        while (after <= ticks && known[after] < 0) ++after;
        double place = known[before] + static_cast<double>(t - before) * msx::kSamplesPerTick;
        if (after <= ticks && after > before) {
            place = known[before] + (known[after] - known[before]) * static_cast<double>(t - before) /
                                        static_cast<double>(after - before);
        }
        places[t] = std::lround(place);
    }
    // The preview of the writes at the times they came, then the recording's own delay
    // after a write, where the first note starts.
    msx::RegisterStream asWritten = stream;
    for (std::size_t i = 0; i < stream.writes.size(); ++i) {
        asWritten.writes[i].sample = std::llround(chip.dataWrites[i].first);
    }
    asWritten.endSample = asWritten.writes.back().sample + (stream.endSample - stream.writes.back().sample);
    const std::vector<double> onItsClock = msx::RenderStream(asWritten, preview.score.channels.size(),
                                                             static_cast<double>(preview.score.channels.size()), kRate);
    const auto latency = static_cast<std::int64_t>(ChipDelay(onItsClock, chip.samples));
    TickPlaces chipPlaces = places;
    for (std::int64_t& place : chipPlaces) place += latency;
    const std::string label = name + (kind == Machine::At60Hz ? ".rom" : ".rom at 50 Hz");
    if (const char* keep = std::getenv("VARNOLT_CHIP_RECORDINGS")) {
        WriteFile(std::string(keep) + "/" + label + ".preview.wav",
                  audio::EncodeWav(onItsClock, 1, kRate, audio::WavSamples::Pcm16));
    }
    const Comparison c = Compare(onItsClock, places, chip.samples, chipPlaces, preview.score.channels);
    Report(folder, name, label, preview, chip, c);
    // It plays to its end: the stream's last write (the last key-off) comes within a frame
    // of its time, and the recording holds the music to its end.
    const double lastWrite = chip.dataWrites[stream.writes.size() - 1].first;
    const double lastWriteDue = static_cast<double>(stream.writes.back().sample);
    std::printf("  the stream's last write after %.4f s, due at %.4f s; the music lasts %.4f s\n", lastWrite / kRate,
                lastWriteDue / kRate, seconds);
    EXPECT_NEAR(lastWrite, lastWriteDue, msx::kSamplesPerTick);
    EXPECT_GE(static_cast<std::int64_t>(chip.samples.size()), chipPlaces.back());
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

TEST(Chip, TheExampleOnACartridge) {
    ScratchFolder folder;
    WriteFile(folder / "glide.txt", ReadFile(std::string(VARNOLT_EXAMPLES_DIR) + "/glide.txt"));
    CheckCartridgeOnChip(folder, "glide");
}

// A 50 Hz machine catches up six ticks in five frames, and ends in time all the same.
TEST(Chip, TheExampleOnACartridgeAt50Hz) {
    ScratchFolder folder;
    WriteFile(folder / "glide.txt", ReadFile(std::string(VARNOLT_EXAMPLES_DIR) + "/glide.txt"));
    CheckCartridgeOnChip(folder, "glide", Machine::At50Hz);
}

// Ten minutes of a tune in four voices (17999 frames of 1/30 s): a melody and its octave,
// a fifth above and a slow bass, with a tremolo that moves the volumes.
TEST(Chip, TenMinutesOnACartridge) {
    ScratchFolder folder;
    AnalysisFileBuilder analysis;
    const int scale[] = {0, 2, 4, 7, 9, 12, 9, 7, 4, 2, 0, -5};
    for (int f = 0; f < 17999; ++f) {
        const int melody = 60 + scale[(f / 15) % 12];  // a new note every half second
        const int bass = 36 + scale[(f / 120) % 12];
        const auto field = [](int note) {  // the frequency field, tenths of a hertz
            return static_cast<std::int32_t>(std::lround(4400 * std::pow(2.0, (note - 57) / 12.0)));
        };
        const auto level = static_cast<std::int32_t>(20000 + 12000 * std::sin(f * 0.05));
        analysis.Frame({{{level, field(melody)},
                         {level / 2, field(melody + 12)},
                         {level / 3, field(melody + 7)},
                         {30000, field(bass)},
                         {0, 0},
                         {0, 0},
                         {0, 0},
                         {0, 0}}});
    }
    WriteFile(folder / "tune.dat", analysis.Trailer(30).Bytes());
    const ProcessResult converted = Varnolt({"convert", folder / "tune.dat"});
    ASSERT_EQ(converted.status, 1) << converted.err;  // written, but far too large for BASIC
    CheckCartridgeOnChip(folder, "tune");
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
