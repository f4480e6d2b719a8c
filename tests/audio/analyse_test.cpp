// varnolt analyse through the real command, on generated signals and on speech.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "ay8910.h"
#include "childprocess.h"
#include "decodedframes.h"
#include "fixtures.h"
#include "fmvoice.h"
#include "resynthesis.h"
#include "soundfile.h"
#include "spectraldistance.h"
#include "vgmreader.h"

namespace varnolt::audio {
namespace {

using namespace varnolt::testing;

// A sine whose frequency moves linearly from f0 to f1 over the whole sound.
struct Sine {
    double f0, f1, amplitude;
    double FrequencyAt(double seconds, double length) const { return f0 + (f1 - f0) * seconds / length; }
};

std::vector<double> SumOfSines(const std::vector<Sine>& sines, double seconds, int rate) {
    const auto count = static_cast<std::size_t>(seconds * rate);
    std::vector<double> sound(count);
    for (const Sine& sine : sines) {
        double phase = 0.0;
        for (std::size_t n = 0; n < count; ++n) {
            sound[n] += sine.amplitude * std::sin(phase);
            phase += 2 * std::numbers::pi * sine.FrequencyAt(static_cast<double>(n) / rate, seconds) / rate;
        }
    }
    return sound;
}

void WriteWav(const std::string& path, const std::vector<double>& samples, int rate, int channels = 1) {
    WriteFile(path, EncodeWav(samples, channels, rate, WavSamples::Float32));
}

DecodedFrames ReadAnalysis(const std::string& path) { return DecodePartialFrames(ReadFile(path)); }

TEST(Analyse, FindsEverySineOfAKnownSignal) {
    const double seconds = 2.0;
    // Steady and gliding sines 4 to 26 dB under full scale, apart by more than a window's
    // main lobe at every instant.
    const std::vector<Sine> sines = {
        {220, 220, 0.5}, {500, 700, 0.25}, {1000, 1000, 0.1}, {3000, 2500, 0.05}, {6000, 6500, 0.3}};
    for (const int rate : {44100, 22050}) {
        for (const int unit : {30, 60}) {
            for (const std::string pick : {"loudest", "closest"}) {
                SCOPED_TRACE("rate " + std::to_string(rate) + ", unit " + std::to_string(unit) + ", " + pick);
                ScratchFolder folder;
                WriteWav(folder / "tones.wav", SumOfSines(sines, seconds, rate), rate);
                const ProcessResult run = RunVarnoltInEnglish(
                    {"analyse", "--unit", std::to_string(unit), "--pick", pick, folder / "tones.wav"});
                ASSERT_EQ(run.status, 0) << run.err;
                const DecodedFrames analysis = ReadAnalysis(folder / "tones.dat");
                EXPECT_EQ(analysis.frameRateCode, unit);
                ASSERT_EQ(analysis.frames.size(), static_cast<std::size_t>(seconds * unit));
                // The first and last windows reach past the sound's ends.
                const int edge = (unit + 20) / 21;
                for (int f = edge; f < static_cast<int>(analysis.frames.size()) - edge; ++f) {
                    const auto& partials = analysis.frames[f];
                    // Exactly the five sines, loudest first when so asked.
                    ASSERT_GT(partials[4].amplitude, 0) << "frame " << f;
                    EXPECT_EQ(partials[5].amplitude, 0) << "frame " << f;
                    for (std::size_t p = 1; p < partials.size() && pick == "loudest"; ++p)
                        EXPECT_LE(partials[p].amplitude, partials[p - 1].amplitude);
                    const double instant = (f + 0.5) / unit;
                    for (const Sine& sine : sines) {
                        const double expected = sine.FrequencyAt(instant, seconds);
                        const Partial* nearest = &partials[0];
                        for (const Partial& partial : partials) {
                            if (std::abs(partial.frequency - expected) < std::abs(nearest->frequency - expected))
                                nearest = &partial;
                        }
                        EXPECT_NEAR(nearest->frequency, expected, std::max(0.5, expected * 0.001)) << "frame " << f;
                        EXPECT_NEAR(20 * std::log10(nearest->amplitude / sine.amplitude), 0.0, 0.5)
                            << "frame " << f << " at " << expected << " Hz";
                    }
                }
            }
        }
    }
}

const std::vector<Sine> kChord = {
    {220, 220, 0.3}, {330, 330, 0.25}, {440, 440, 0.2}, {550, 550, 0.15}, {660, 660, 0.12}};

// What fidelity printed for 3, 4 and 5 channels: each distance, and what follows "STOI ".
struct FidelityFigures {
    double distanceDb = 0;
    std::string intelligibility;
};
std::vector<FidelityFigures> FiguresOf(const ProcessResult& run, const std::string& recording) {
    std::vector<FidelityFigures> figures;
    for (const int channels : {3, 4, 5}) {
        const std::string prefix = recording + ": " + std::to_string(channels) + " channels: ";
        const std::size_t at = run.out.find(prefix);
        const std::size_t stoi = run.out.find(" dB, STOI ", at);
        const std::size_t end = run.out.find('\n', stoi);
        if (at == std::string::npos || stoi == std::string::npos || end == std::string::npos) break;
        figures.push_back({std::stod(run.out.substr(at + prefix.size())), run.out.substr(stoi + 10, end - stoi - 10)});
    }
    return figures;
}

// fidelity: the whole road against the recording. A chord of five steady sines is played
// closer by five channels than by three, which leave two of its notes out.
TEST(Fidelity, MoreChannelsCarryMoreOfAChord) {
    ScratchFolder folder;
    WriteWav(folder / "chord.wav", SumOfSines(kChord, 2.0, 22050), 22050);
    // Loudest first, three channels leave the two quietest out.
    const ProcessResult run = RunVarnoltInEnglish({"fidelity", "--pick", "loudest", folder / "chord.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<FidelityFigures> figures = FiguresOf(run, folder / "chord.wav");
    ASSERT_EQ(figures.size(), 3u) << run.out;
    EXPECT_LT(figures[2].distanceDb, figures[0].distanceDb - 1.0) << run.out;
    EXPECT_LE(figures[2].distanceDb, figures[1].distanceDb) << run.out;
    // Nothing is left beside the recording.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
              1);

    WriteFile(folder / "text.wav", "not a recording");
    const ProcessResult refused = RunVarnoltInEnglish({"fidelity", folder / "text.wav"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("not a recording libsndfile can read"), std::string::npos) << refused.err;
    EXPECT_EQ(RunVarnoltInEnglish({"fidelity"}).status, 2);
    EXPECT_EQ(RunVarnoltInEnglish({"fidelity", "--unit", "25", folder / "chord.wav"}).status, 2);
    const ProcessResult badPick = RunVarnoltInEnglish({"fidelity", "--pick", "quietest", folder / "chord.wav"});
    EXPECT_EQ(badPick.status, 2);
    EXPECT_NE(badPick.err.find("--pick must be closest or loudest, not 'quietest'"), std::string::npos) << badPick.err;
}

// Beside each distance, the intelligibility: a chord pulsing four times a second (as
// syllables do) is more intelligible from five channels than from three; a recording too
// short to measure says so.
TEST(Fidelity, MoreChannelsAreMoreIntelligibleAndTooShortIsSaid) {
    ScratchFolder folder;
    const int rate = 22050;
    const auto pulsingChord = [&](double seconds) {
        std::vector<double> sound = SumOfSines(kChord, seconds, rate);
        for (std::size_t n = 0; n < sound.size(); ++n) {
            sound[n] *= 0.5 - 0.5 * std::cos(2 * std::numbers::pi * 4 * static_cast<double>(n) / rate);
        }
        return sound;
    };
    WriteWav(folder / "pulse.wav", pulsingChord(2.0), rate);
    const ProcessResult run = RunVarnoltInEnglish({"fidelity", "--pick", "loudest", folder / "pulse.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<double> intelligibility;
    for (const FidelityFigures& figures : FiguresOf(run, folder / "pulse.wav")) {
        intelligibility.push_back(std::stod(figures.intelligibility));
        EXPECT_GT(intelligibility.back(), 0.0) << run.out;
        EXPECT_LT(intelligibility.back(), 1.0) << run.out;
    }
    ASSERT_EQ(intelligibility.size(), 3u) << run.out;
    EXPECT_GT(intelligibility[2], intelligibility[0] + 0.05) << run.out;
    // Then what rom plays: all five notes at their own pitches.
    const std::string direct = folder / "pulse.wav" + ": 9 FM channels and the PSG, as rom plays it: ";
    const std::size_t at = run.out.find(direct);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::size_t stoi = run.out.find(" dB, STOI ", at);
    ASSERT_NE(stoi, std::string::npos) << run.out;
    EXPECT_LT(std::stod(run.out.substr(at + direct.size())), FiguresOf(run, folder / "pulse.wav")[0].distanceDb)
        << run.out;
    EXPECT_GT(std::stod(run.out.substr(stoi + 10)), intelligibility[0]) << run.out;

    WriteWav(folder / "short.wav", pulsingChord(0.3), rate);
    const ProcessResult tooShort = RunVarnoltInEnglish({"fidelity", folder / "short.wav"});
    ASSERT_EQ(tooShort.status, 0) << tooShort.err;
    for (const FidelityFigures& figures : FiguresOf(tooShort, folder / "short.wav")) {
        EXPECT_EQ(figures.intelligibility, "not measurable (under 0.4 s of sound)");
    }
    EXPECT_EQ(FiguresOf(tooShort, folder / "short.wav").size(), 3u) << tooShort.out;
}

// Three loud sines 60 Hz apart and two quieter ones far above: loudest first, three
// channels play the cluster alone; the closest pick plays one of it and the two others.
TEST(Fidelity, TheClosestPickPlaysWhatTheLoudestLeavesOut) {
    ScratchFolder folder;
    const std::vector<Sine> sines = {
        {1000, 1000, 0.27}, {1030, 1030, 0.25}, {1060, 1060, 0.23}, {3000, 3000, 0.18}, {5000, 5000, 0.16}};
    WriteWav(folder / "cluster.wav", SumOfSines(sines, 2.0, 22050), 22050);
    const auto threeChannels = [&](const std::string& pick) {
        const ProcessResult run = RunVarnoltInEnglish({"fidelity", "--pick", pick, folder / "cluster.wav"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string prefix = folder / "cluster.wav: 3 channels: ";
        const std::size_t at = run.out.find(prefix);
        return at == std::string::npos ? 0.0 : std::stod(run.out.substr(at + prefix.size()));
    };
    const double loudest = threeChannels("loudest");
    const double closest = threeChannels("closest");
    EXPECT_LT(closest, loudest - 0.5) << "loudest " << loudest << " dB, closest " << closest << " dB";
}

// In a Japanese locale analyse and preview speak Japanese.
TEST(Analyse, AndPreviewSpeakJapaneseInAJapaneseLocale) {
    ScratchFolder folder;
    WriteWav(folder / "tone.wav", SumOfSines({{440, 440, 0.3}}, 1.0, 8000), 8000);
    const ProcessResult analysed = RunVarnolt({"analyse", folder / "tone.wav"});
    ASSERT_EQ(analysed.status, 0) << analysed.err;
    EXPECT_EQ(analysed.out, folder / "tone.wav" + " \u2192 " + folder / "tone.dat" +
                                ": 1/30 秒のフレーム 30 個（1.0 秒）、部分音 30 個\n");
    ASSERT_EQ(RunVarnolt({"convert", folder / "tone.dat"}).status, 0);
    const ProcessResult previewed = RunVarnolt({"preview", folder / "tone.txt"});
    ASSERT_EQ(previewed.status, 0) << previewed.err;
    EXPECT_EQ(previewed.out,
              folder / "tone.txt" + " \u2192 " + folder / "tone.preview.wav" + ": 4 チャンネルから 1.00 秒\n");
    const ProcessResult wide = RunVarnolt({"analyse", "--max-freq", "9000", folder / "tone.wav"});
    EXPECT_EQ(wide.err,
              folder / "tone.wav" +
                  ": 警告: --max-freq 9000 はオクターブ8の B（8133.6 Hz）より上です：convert はそれより上の部分音を"
                  "休符にします\n");
    // libsndfile's reason (in English) follows the sentence, not inside it.
    WriteFile(folder / "text.wav", "not a recording\n");
    const ProcessResult unread = RunVarnolt({"analyse", folder / "text.wav"});
    EXPECT_EQ(unread.status, 1);
    EXPECT_TRUE(unread.err.starts_with(folder / "text.wav" + ": libsndfile が読める録音ではありません: "))
        << unread.err;
    EXPECT_EQ(unread.err.find("\xef\xbc\x89"), std::string::npos) << unread.err;  // no closing bracket
}

TEST(Analyse, KeepsOnlyWhatTheRangeAllowsAndMixesChannels) {
    ScratchFolder folder;
    const int rate = 44100;
    // 9 kHz lies above the MSX's octaves; 150 and 440 Hz inside.
    const std::vector<double> mono = SumOfSines({{150, 150, 0.5}, {440, 440, 0.2}, {9000, 9000, 0.3}}, 1.0, rate);
    // Left holds the tones, right is silent: the mix is half as loud.
    std::vector<double> stereo;
    for (double sample : mono) stereo.insert(stereo.end(), {sample, 0.0});
    WriteWav(folder / "wide.wav", stereo, rate, 2);

    const ProcessResult wideRun = RunVarnoltInEnglish({"analyse", "--max-freq", "8133.6", folder / "wide.wav"});
    ASSERT_EQ(wideRun.status, 0);
    EXPECT_EQ(wideRun.err, "");
    const DecodedFrames wide = ReadAnalysis(folder / "wide.dat");
    const auto& inside = wide.frames[15];
    EXPECT_NEAR(inside[0].frequency, 150, 0.5);
    EXPECT_NEAR(inside[0].amplitude, 0.25, 0.25 * 0.06);
    EXPECT_NEAR(inside[1].frequency, 440, 0.5);
    EXPECT_NEAR(inside[1].amplitude, 0.1, 0.1 * 0.06);
    EXPECT_EQ(inside[2].amplitude, 0);

    // Moved, the range drops the lowest and takes the highest; what lies above octave 8 is
    // kept, with a warning that it will rest, and comes after the partial that sounds.
    const ProcessResult movedRun = RunVarnoltInEnglish(
        {"analyse", "--min-freq", "200", "--max-freq=12000", "-o", folder / "moved.dat", folder / "wide.wav"});
    ASSERT_EQ(movedRun.status, 0);
    EXPECT_EQ(
        movedRun.err,
        folder / "wide.wav" +
            ": warning: --max-freq 12000 lies above B of octave 8 (8133.6 Hz): convert writes the partials above it as "
            "rests\n");
    const DecodedFrames movedFrames = ReadAnalysis(folder / "moved.dat");
    const auto& moved = movedFrames.frames[15];
    EXPECT_NEAR(moved[0].frequency, 440, 0.5);
    EXPECT_NEAR(moved[1].frequency, 9000, 9);
    EXPECT_EQ(moved[2].amplitude, 0);
}

TEST(Analyse, AChosenPartOnlyAndTheLengthLimit) {
    ScratchFolder folder;
    const int rate = 8000;
    // 601 s make 18030 frames of 1/30 s: one file cannot hold them.
    WriteFile(folder / "long.wav", EncodeWav(SumOfSines({{440, 440, 0.3}}, 601.0, rate), 1, rate, WavSamples::Pcm16));

    const ProcessResult refused = RunVarnoltInEnglish({"analyse", folder / "long.wav"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("18030 frames of 1/30 s, more than the 17999"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--start and --duration"), std::string::npos);
    EXPECT_NE(refused.err.find("(599.96 s at this unit)"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--unit 15 holds 1199.93 s"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "long.dat"));

    const ProcessResult part =
        RunVarnoltInEnglish({"analyse", "--start", "100", "--duration", "60", folder / "long.wav"});
    ASSERT_EQ(part.status, 0) << part.err;
    EXPECT_EQ(ReadAnalysis(folder / "long.dat").frames.size(), 1800u);
    // A minute of sound, but stderr is a pipe: no progress in it.
    EXPECT_EQ(part.err, "");

    // A minute of one tone fits in the MSX as a 4-channel program, ten do not.
    EXPECT_EQ(part.err.find("warning"), std::string::npos) << part.err;
    const ProcessResult slower = RunVarnoltInEnglish({"analyse", "--unit", "15", folder / "long.wav"});
    ASSERT_EQ(slower.status, 0) << slower.err;
    EXPECT_NE(slower.err.find(folder / "long.dat" + ": warning: as a 4-channel program it needs "), std::string::npos)
        << slower.err;
    EXPECT_NE(slower.err.find(" bytes free on an MSX2+ with a disk drive after _MUSIC; about the first "),
              std::string::npos);
    const DecodedFrames whole = ReadAnalysis(folder / "long.dat");
    EXPECT_EQ(whole.frames.size(), 9015u);
    EXPECT_EQ(whole.frameRateCode, 15);
    EXPECT_EQ(slower.err.find('%'), std::string::npos) << slower.err;
    // Nor does a ten-minute preview show progress into a pipe.
    // Written, though too long for the MSX's memory (status 1).
    RunVarnoltInEnglish({"convert", folder / "long.dat"});
    ASSERT_TRUE(std::filesystem::exists(folder / "long.txt"));
    const ProcessResult previewed = RunVarnoltInEnglish({"preview", "--rate", "8000", folder / "long.txt"});
    ASSERT_EQ(previewed.status, 0) << previewed.err;
    EXPECT_EQ(previewed.err.find('%'), std::string::npos) << previewed.err;

    const ProcessResult tooLate = RunVarnoltInEnglish({"analyse", "--start", "601", folder / "long.wav"});
    EXPECT_EQ(tooLate.status, 1);
    EXPECT_NE(tooLate.err.find("past the end of the recording (601.0 s)"), std::string::npos) << tooLate.err;
}

// On a terminal (a pseudo-terminal, through script(1)) work that lasts past half a second
// shows one line rewritten in place, ended at 100 %; the same run into a pipe shows none.
TEST(Analyse, ShowsProgressOnATerminalOnly) {
    ScratchFolder folder;
    const int rate = 16000;
    std::vector<double> sound = SumOfSines({{200, 800, 0.3}, {1200, 300, 0.2}}, 590.0, rate);
    // Noise, so that every frame has partials to pick from: seconds of work.
    std::uint32_t seed = 1;
    for (double& sample : sound) {
        seed = seed * 1664525u + 1013904223u;
        sample += 0.05 * (static_cast<double>(seed >> 8) / (1u << 24) - 0.5);
    }
    const std::string recording = folder / "long.wav";
    WriteWav(recording, sound, rate);
    ProcessOptions options;
    options.locale = "C";
    const ProcessResult terminal = RunProcess(
        {"/usr/bin/script", "-qec", std::string("'") + VARNOLT_COMMAND + "' analyse '" + recording + "'", "/dev/null"},
        options);
    ASSERT_EQ(terminal.status, 0) << terminal.out << terminal.err;
    const std::string line = "\ranalysing " + recording + ": ";
    // The terminal ends the line with CR LF.
    EXPECT_NE(terminal.out.find(line + "100%\r\n"), std::string::npos) << terminal.out;
    EXPECT_EQ(terminal.out.find("\n" + line), std::string::npos) << "a progress line not rewritten in place";
    const ProcessResult pipe = RunVarnoltInEnglish({"analyse", "--force", recording});
    ASSERT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_EQ(pipe.err.find("analysing"), std::string::npos) << pipe.err;
}

TEST(Analyse, RefusesWhatItCannotReadAndLeavesNoOutput) {
    ScratchFolder folder;
    const std::string wav = EncodeWav(SumOfSines({{440, 440, 0.3}}, 0.5, 8000), 1, 8000, WavSamples::Pcm16);
    WriteFile(folder / "empty.wav", "");
    WriteFile(folder / "text.wav", "this is not a recording\n");
    WriteFile(folder / "headeronly.wav", EncodeWav({}, 1, 8000, WavSamples::Pcm16));
    // The sample rate field of the header (bytes 24 .. 27) set to 0.
    std::string noRate = wav;
    noRate.replace(24, 4, std::string(4, '\0'));
    WriteFile(folder / "norate.wav", noRate);
    // A channel count of 0 (bytes 22 .. 23).
    std::string noChannels = wav;
    noChannels.replace(22, 2, std::string(2, '\0'));
    WriteFile(folder / "nochannels.wav", noChannels);
    // A rate of 2,000,000,000 Hz (0x77359400), whose windows would not fit in memory.
    std::string hugeRate = wav;
    hugeRate.replace(24, 4, std::string("\x00\x94\x35\x77", 4));
    WriteFile(folder / "hugerate.wav", hugeRate);
    WriteFile(folder / "made.dat", std::string(64, '\x01'));
    std::filesystem::create_directory(folder / "folder.wav");
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);

    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"missing.wav", "cannot open"},
        {"empty.wav", "the file is empty"},
        {"text.wav", "text.wav: not a recording libsndfile can read: "},
        {"headeronly.wav", "holds no sound"},
        {"norate.wav", "not a recording libsndfile can read"},
        {"nochannels.wav", "not a recording libsndfile can read"},
        {"made.dat", " is an analysis file: varnolt convert "},
        {"hugerate.wav", "a sample rate of 2000000000 Hz is more than the 768000 analysed"},
        {"folder.wav", "not a regular file"},
        {"pipe.wav", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = RunVarnoltInEnglish({"analyse", folder / c.name});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(folder / c.name), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        if (entry.path().filename() == "made.dat") continue;
        EXPECT_NE(entry.path().extension(), ".dat") << entry.path();
    }
}

// vgm and rom given a recording analyse it themselves, at 1/60 s unless told: on the FM
// alone, the same cartridge as analyse (loudest partials first) and rom of the analysis file
// make; by default on nine FM channels and the PSG. In memory an analysis may be longer than
// a file holds; past 25 minutes it is refused.
TEST(Analyse, VgmAndRomAnalyseARecordingThemselves) {
    ScratchFolder folder;
    WriteWav(folder / "chord.wav", SumOfSines(kChord, 1.0, 22050), 22050);
    const struct {
        std::vector<std::string> options;
        std::string unit;
        std::string channels;
    } cases[] = {{{"--fm-only", "--channels", "8"}, "60", "8"},
                 {{"--unit", "30", "--channels", "3", "--fm-only"}, "30", "3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit + " " + c.channels);
        ASSERT_EQ(RunVarnoltInEnglish({"analyse", "--force", "--pick", "loudest", "--unit", c.unit, "-o",
                                       folder / "chord.dat", folder / "chord.wav"})
                      .status,
                  0);
        ASSERT_EQ(RunVarnoltInEnglish(
                      {"rom", "--force", "--channels", c.channels, "-o", folder / "made.rom", folder / "chord.dat"})
                      .status,
                  0);
        std::vector<std::string> arguments = {"rom", "--force"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(folder / "chord.wav");
        const ProcessResult rom = RunVarnoltInEnglish(arguments);
        ASSERT_EQ(rom.status, 0) << rom.err;
        EXPECT_EQ(rom.out.substr(0, rom.out.find(',')), folder / "chord.wav" + " \u2192 " + folder / "chord.rom" +
                                                            ": 1.00 s from " + c.channels + " channels");
        EXPECT_EQ(ReadFile(folder / "chord.rom"), ReadFile(folder / "made.rom"));
    }
    const ProcessResult rom = RunVarnoltInEnglish({"rom", "--force", folder / "chord.wav"});
    ASSERT_EQ(rom.status, 0) << rom.err;
    EXPECT_EQ(rom.out.substr(0, rom.out.find(',')),
              folder / "chord.wav" + " \u2192 " + folder / "chord.rom" + ": 1.00 s from 9 FM channels and the PSG");
    const ProcessResult vgm = RunVarnoltInEnglish({"vgm", folder / "chord.wav"});
    ASSERT_EQ(vgm.status, 0) << vgm.err;
    const std::string vgmFile = ReadFile(folder / "chord.vgm");
    EXPECT_EQ(vgmFile.substr(0, 4), "Vgm ");
    EXPECT_EQ(vgmFile.substr(8, 4), std::string("\x51\x01\x00\x00", 4));  // 1.51: the PSG beside the FM

    // 25 minutes, the longest: five times the frames of 1/60 s a file holds, in one step.
    WriteWav(folder / "long.wav", SumOfSines({{200, 300, 0.5}, {350, 350, 0.2}}, 1500.0, 1000), 1000);
    const ProcessResult longer = RunVarnoltInEnglish({"rom", folder / "long.wav"});
    EXPECT_EQ(longer.status, 0) << longer.err;
    EXPECT_NE(longer.out.find(": 1500.00 s from 9 FM channels and the PSG"), std::string::npos) << longer.out;
    EXPECT_LE(std::filesystem::file_size(folder / "long.rom"), std::uintmax_t{4} << 20);

    WriteWav(folder / "too long.wav", std::vector<double>(std::size_t{1501} * 1000, 0.1), 1000);
    WriteFile(folder / "broken.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } refused[] = {
        {{"rom", folder / "too long.wav"},
         "too long.wav: 1501.0 s of sound, longer than the 1500.0 s a recording may last here; varnolt analyse "
         "--start S --duration S makes an analysis file of a part of it"},
        {{"vgm", folder / "broken.wav"}, "broken.wav: not a recording libsndfile can read"},
        {{"rom", "-o", folder / "chord.wav", folder / "chord.wav"},
         "chord.wav: the ROM would replace the recording; name another with -o"},
        {{"vgm", "--volume", "300", folder / "chord.wav"}, "chord.wav: give the volume in percent, from 20 to 200"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.arguments.back());
        const ProcessResult run = RunVarnoltInEnglish(r.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "too long.rom"));
    EXPECT_FALSE(std::filesystem::exists(folder / "broken.vgm"));
    EXPECT_EQ(ReadFile(folder / "chord.wav").substr(0, 4), "RIFF");
}

// rom --pcm and preview --pcm of a recording: the cartridge of its samples and their sound,
// each with its line, in English and Japanese; the sample road takes a recording and none of
// the other roads' options.
TEST(Analyse, TheSampleRoadOfARecording) {
    ScratchFolder folder;
    WriteWav(folder / "voice.wav", SumOfSines(kChord, 1.0, 22050), 22050);
    const ProcessResult rom = RunVarnoltInEnglish({"rom", "--pcm", folder / "voice.wav"});
    ASSERT_EQ(rom.status, 0) << rom.err;
    EXPECT_EQ(rom.out,
              folder / "voice.wav" + " \u2192 " + folder / "voice.rom" + ": 1.00 s of samples at 15040 Hz, 32 KB\n");
    EXPECT_EQ(ReadFile(folder / "voice.rom").substr(0, 2), "AB");
    const ProcessResult preview = RunVarnolt({"preview", "--pcm", "--player-rate", "15040", folder / "voice.wav"});
    ASSERT_EQ(preview.status, 0) << preview.err;
    EXPECT_EQ(preview.out,
              folder / "voice.wav" + " \u2192 " + folder / "voice.preview.wav" + ": 15040 Hz のサンプル 1.00 秒\n");
    MonoSoundReader reader(folder / "voice.preview.wav");
    EXPECT_EQ(reader.Info().sampleRate, 44100);

    ASSERT_EQ(RunVarnoltInEnglish({"analyse", folder / "voice.wav"}).status, 0);
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } refused[] = {
        {{"rom", "--pcm", folder / "voice.dat"}, "--pcm plays a recording"},
        {{"preview", "--pcm", folder / "voice.dat"}, "--pcm plays a recording"},
        {{"rom", "--pcm", "--channels", "3", folder / "voice.wav"},
         "--channels is not for --pcm: the samples play as recorded"},
        {{"rom", "--pcm", "--fm-only", folder / "voice.wav"},
         "--fm-only is not for --pcm: the samples play as recorded"},
        {{"rom", "--pcm", "--player-rate", "9000", folder / "voice.wav"},
         "--player-rate must be 7990, 11048 or 15040, not '9000'"},
        {{"rom", "--player-rate", "7990", folder / "voice.wav"}, "--player-rate is for --pcm"},
        {{"vgm", "--pcm", folder / "voice.wav"}, "unknown option '--pcm'"},
    };
    for (const auto& c : refused) {
        const ProcessResult run = RunVarnoltInEnglish(c.arguments);
        EXPECT_EQ(run.status, 2) << c.problem;
        EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
    }
}

// preview of a recording plays what vgm makes of it, the PSG and all (its noise sounds in
// the noisy half); --fm-only leaves the PSG out, and is refused for any other input.
TEST(Analyse, PreviewOfARecordingPlaysWhatVgmMakes) {
    ScratchFolder folder;
    constexpr int kRate = 22050;
    std::vector<double> sound = SumOfSines(kChord, 1.0, kRate);
    std::uint32_t state = 1;
    for (std::size_t n = sound.size() / 2; n < sound.size(); ++n) {
        state = state * 1664525u + 1013904223u;
        sound[n] = 0.3 * (static_cast<double>(state) / 4294967296.0 - 0.5);
    }
    WriteWav(folder / "voice.wav", sound, kRate);
    const ProcessResult preview = RunVarnoltInEnglish({"preview", folder / "voice.wav"});
    ASSERT_EQ(preview.status, 0) << preview.err;
    EXPECT_EQ(preview.out, folder / "voice.wav" + " \u2192 " + folder / "voice.preview.wav" +
                               ": 1.00 s from 9 FM channels and the PSG\n");
    const ProcessResult vgm = RunVarnoltInEnglish({"vgm", folder / "voice.wav"});
    ASSERT_EQ(vgm.status, 0) << vgm.err;
    const msx::VgmContents contents = msx::ReadVgmFile(ReadFile(folder / "voice.vgm"));
    ASSERT_EQ(contents.problem, "");
    EXPECT_TRUE(std::ranges::any_of(contents.stream.writes, [](const msx::RegisterWrite& w) {
        return w.chip == msx::Chip::Psg && w.reg == msx::ay8910::Volume(2) && w.value > 0;
    }));
    const std::vector<double> expected =
        msx::RenderStream(contents.stream, 9, msx::LoudestChannelSum(contents.stream, 9), 44100);
    MonoSoundReader reader(folder / "voice.preview.wav");
    std::vector<double> samples(static_cast<std::size_t>(reader.Info().frames));
    samples.resize(reader.Read(samples.data(), samples.size()));
    ASSERT_EQ(samples.size(), expected.size());
    double furthest = 0;
    for (std::size_t n = 0; n < samples.size(); ++n) furthest = std::max(furthest, std::abs(samples[n] - expected[n]));
    EXPECT_LE(furthest, 1.0 / 32768);

    const ProcessResult japanese = RunVarnolt({"preview", "--force", folder / "voice.wav"});
    EXPECT_EQ(japanese.out, folder / "voice.wav" + " \u2192 " + folder / "voice.preview.wav" +
                                ": FM 9 チャンネルと PSG から 1.00 秒\n");
    const ProcessResult fmOnly = RunVarnoltInEnglish({"preview", "--force", "--fm-only", folder / "voice.wav"});
    EXPECT_EQ(fmOnly.out,
              folder / "voice.wav" + " \u2192 " + folder / "voice.preview.wav" + ": 1.00 s from 9 channels\n");

    // The other inputs play on the FM alone, as an analysis file plays on eight channels at most.
    ASSERT_EQ(RunVarnoltInEnglish({"analyse", folder / "voice.wav"}).status, 0);
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"preview", "--fm-only"}, {"rom", "--fm-only"}, {"vgm", "--channels", "9"}}) {
        std::vector<std::string> arguments = refused;
        arguments.push_back(folder / "voice.dat");
        const ProcessResult run = RunVarnoltInEnglish(arguments);
        EXPECT_EQ(run.status, 2) << refused[0];
        EXPECT_NE(
            run.err.find(refused[1] == "--fm-only" ? "--fm-only is for a recording; other files play on the FM alone"
                                                   : "--channels must be a whole number from 1 to 8, not '9'"),
            std::string::npos)
            << run.err;
    }
}

TEST(Analyse, WritesLikeConvertAndReadsItsOptionsStrictly) {
    ScratchFolder folder;
    WriteWav(folder / "tone.flac.wav", SumOfSines({{440, 440, 0.3}}, 0.5, 8000), 8000);
    // The last extension goes; a name without one gets .dat added.
    ASSERT_EQ(RunVarnoltInEnglish({"analyse", folder / "tone.flac.wav"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "tone.flac.dat"));
    std::filesystem::copy_file(folder / "tone.flac.wav", folder / "tone");
    ASSERT_EQ(RunVarnoltInEnglish({"analyse", folder / "tone"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "tone.dat"));

    // An output that cannot be written keeps the old one, and nothing else is left.
    std::filesystem::create_directory(folder / "locked");
    WriteFile(folder / "locked/old.dat", "old");
    ::chmod((folder / "locked").c_str(), 0500);
    const ProcessResult denied = RunVarnoltInEnglish({"analyse", "-o", folder / "locked/old.dat", folder / "tone"});
    ::chmod((folder / "locked").c_str(), 0700);
    if (::geteuid() != 0) {  // root writes anyway
        EXPECT_EQ(denied.status, 1);
        EXPECT_EQ(ReadFile(folder / "locked/old.dat"), "old");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "locked"), {}), 1);

    // Never over the recording itself.
    const ProcessResult itself = RunVarnoltInEnglish({"analyse", "-o", folder / "tone", folder / "tone"});
    EXPECT_EQ(itself.status, 1);
    EXPECT_NE(itself.err.find("would replace the recording"), std::string::npos);

    const std::vector<std::string> usageErrors[] = {
        {"analyse"},
        {"analyse", "a.wav", "b.wav"},
        {"analyse", "--unit", "25", "a.wav"},
        {"analyse", "--min-freq", "abc", "a.wav"},
        {"analyse", "--max-freq", "nan", "a.wav"},
        {"analyse", "--min-freq", "500", "--max-freq", "400", "a.wav"},
        {"analyse", "--duration", "0", "a.wav"},
        {"analyse", "--start", "-1", "a.wav"},
        {"analyse", "--start", "3e14", "a.wav"},
        {"analyse", "--duration", "1e300", "a.wav"},
        {"analyse", "-o", "x.dat", "--output", "y.dat", "a.wav"},
        {"analyse", "--bogus", "a.wav"},
    };
    for (const auto& arguments : usageErrors) {
        const ProcessResult run = RunVarnoltInEnglish(arguments);
        EXPECT_EQ(run.status, 2) << arguments.back();
        EXPECT_NE(run.err.find("usage: varnolt analyse"), std::string::npos);
    }
    const ProcessResult help = RunVarnoltInEnglish({"analyse", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--min-freq HZ"), std::string::npos);
}

}  // namespace
}  // namespace varnolt::audio

namespace varnolt::audio {
namespace {

using namespace varnolt::testing;

TEST(Resynthesis, GlidesStayWholeAndTheAnalysisOfASoundSoundsLikeIt) {
    // A voice gliding a fifth up over 30 frames, another steady: no gap, no jump in level.
    PartialFrames frames;
    for (int f = 0; f < 30; ++f) frames.push_back({{440.0 * std::pow(1.5, f / 29.0), 0.5}, {3000.0, 0.1}});
    const int rate = 16000;
    const std::vector<double> sound = RenderPartialFrames(frames, 30, rate, 8);
    ASSERT_EQ(sound.size(), 16000u);
    // Between the first and the last frame's instants the level is that of the two sines
    // (root mean square over each 1/30 s).
    for (int f = 1; f < 29; ++f) {
        double squares = 0;
        const int frameSamples = rate / 30;
        for (int n = 0; n < frameSamples; ++n) squares += sound[f * frameSamples + n] * sound[f * frameSamples + n];
        EXPECT_NEAR(std::sqrt(squares / frameSamples), std::sqrt((0.25 + 0.01) / 2), 0.01) << "frame " << f;
    }
    EXPECT_EQ(LogSpectralDistance(sound, sound, rate, 30, 8000), 0.0);
    // Only the first partial: the 3 kHz one is missing, and that shows.
    const double withoutSecond = LogSpectralDistance(sound, RenderPartialFrames(frames, 30, rate, 1), rate, 30, 8000);
    EXPECT_GT(withoutSecond, 3.0);
}

TEST(Analyse, ASpokenSentenceBecomesAProgram) {
    const std::string espeak = ProgramOnPath("espeak-ng");
    if (espeak.empty()) GTEST_SKIP() << "espeak-ng is not installed";
    ScratchFolder folder;
    const std::string wav = folder / "sentence.wav";
    const ProcessResult spoken =
        RunProcess({espeak, "-w", wav, "Hello from the MSX. This sentence was analysed into sine waves."});
    ASSERT_EQ(spoken.status, 0) << spoken.err;
    ASSERT_EQ(RunVarnoltInEnglish({"analyse", wav}).status, 0);
    const ProcessResult converted = RunVarnoltInEnglish({"convert", "--channels", "5", folder / "sentence.dat"});
    ASSERT_EQ(converted.status, 0) << converted.err;

    int rate = 0;
    const std::vector<double> original = ReadWholeMono(wav, rate);
    const std::size_t frameCount = (original.size() * 30 + rate - 1) / rate;
    const std::string bytes = ReadFile(folder / "sentence.dat");
    ASSERT_EQ(bytes.size(), (frameCount + 1) * 64);
    const DecodedFrames analysis = DecodePartialFrames(bytes);
    EXPECT_EQ(analysis.frameRateCode, 30);

    // One statement line per six frames after the three set-up lines, with volumes,
    // octaves and notes in every channel.
    const std::string program = ReadFile(folder / "sentence.txt");
    std::size_t lines = 0, notes = 0;
    for (char c : program) {
        lines += c == '\n';
        notes += c == '&';
    }
    EXPECT_EQ(lines, 3 + (frameCount + 5) / 6);
    EXPECT_GT(notes, frameCount * 2);  // speech sounds most of the time, in most channels
    std::array<int, 5> notesInChannel{};
    for (std::size_t at = program.find(" PLAY#2,"); at != std::string::npos; at = program.find(" PLAY#2,", at + 1)) {
        std::size_t open = at;
        for (int channel = 0; channel < 5; ++channel) {
            open = program.find('"', open + 1);
            const std::size_t close = program.find('"', open + 1);
            const std::string text = program.substr(open + 1, close - open - 1);
            notesInChannel[channel] += static_cast<int>(std::count(text.begin(), text.end(), '&'));
            open = close;
        }
    }
    for (int channel = 0; channel < 5; ++channel) EXPECT_GT(notesInChannel[channel], 0) << "channel " << channel;

    // How close the analysis comes: the resynthesis of 8 and of 4 partials.
    const double distance8 = LogSpectralDistance(original, RenderPartialFrames(analysis.frames, 30, rate, 8), rate,
                                                 kLowestPlayableHz, kHighestPlayableHz);
    const double distance4 = LogSpectralDistance(original, RenderPartialFrames(analysis.frames, 30, rate, 4), rate,
                                                 kLowestPlayableHz, kHighestPlayableHz);
    std::printf("log-spectral distance of the resynthesis: 8 partials %.2f dB, 4 partials %.2f dB\n", distance8,
                distance4);
    EXPECT_LT(distance8, distance4);
    EXPECT_LT(distance8, 15.0);
}

}  // namespace
}  // namespace varnolt::audio
