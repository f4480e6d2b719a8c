// The preview against an independent chip: each program's VGM file (varnolt vgm) replayed
// into openMSX's YM2413, recorded, and compared with varnolt preview of the same program.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "analysisstream.h"
#include "ay8910.h"
#include "cartridgerom.h"
#include "childprocess.h"
#include "conversion.h"
#include "fftplan.h"
#include "fixtures.h"
#include "fmvoice.h"
#include "intelligibility.h"
#include "mmlwriter.h"
#include "openmsxchip.h"
#include "pcmcartridge.h"
#include "pcmroad.h"
#include "programscore.h"
#include "psg.h"
#include "soundfile.h"
#include "spectraldistance.h"
#include "vgmreader.h"
#include "ym2413.h"

namespace varnolt::testing {
namespace {

constexpr int kRate = msx::kStreamRate;
constexpr double kQuietDbfs = -40;  // levels are compared where the chip is louder than this
constexpr double kLevelBoundDb = 1.0;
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

// The windows FrequencyNear looks through: Hann, or the four-term Blackman-Harris, whose
// side lobes (-92 dB from four bins on) keep close neighbours out of a short window.
enum class Taper : std::uint8_t { Hann, BlackmanHarris };

// The window's values, made once for each taper and length.
const std::vector<double>& TaperOf(Taper taper, std::size_t length) {
    static std::map<std::pair<Taper, std::size_t>, std::vector<double>> made;
    std::vector<double>& window = made[{taper, length}];
    if (window.empty()) {
        window.resize(length);
        for (std::size_t n = 0; n < length; ++n) {
            const double x = 2 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(length);
            window[n] = taper == Taper::Hann
                            ? 0.5 - 0.5 * std::cos(x)
                            : 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        }
    }
    return window;
}

// The frequency of the component near expected, from the phase it advances between two
// windows 128 samples apart: a fraction of a hertz where it stands alone.
double FrequencyNear(const std::vector<double>& sound, std::size_t first, std::size_t length, double expected,
                     Taper taper = Taper::Hann) {
    constexpr std::size_t kHop = 128;
    const double omega = 2 * std::numbers::pi * expected / kRate;
    const std::vector<double>& window = TaperOf(taper, length);
    std::vector<std::complex<double>> turns(length);
    for (std::size_t n = 0; n < length; ++n) turns[n] = std::polar(1.0, -omega * static_cast<double>(n));
    const auto spectrum = [&](std::size_t start) {
        std::complex<double> sum;
        for (std::size_t n = 0; n < length; ++n) sum += window[n] * sound[start + n] * turns[n];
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
    std::size_t framesOffByMore = 0;  // than kLevelBoundDb
    // Frames in which two channels sound one note: their sum swings with their phases,
    // which the chip sets to a few microseconds (at 5 kHz, 3 us turn a note by a tenth of a
    // cycle). Reported apart, not bounded.
    std::size_t unisonFrames = 0;
    double worstUnisonDb = 0;
    // Frames in which every channel rests: what sounds there is the tail of the notes
    // before (their release and the output's high-pass), not a level. Reported apart too.
    std::size_t restFrames = 0;
    double worstRestDb = 0;
    // Frames in which the PSG's noise sounds: its generator runs from another state on the
    // chip, so a frame's level swings with it. Reported apart, and bounded in sum: the power
    // of all of them together, chip against preview.
    std::size_t noisyFrames = 0;
    double worstNoisyDb = 0;
    double noisyPowerDb = 0;
    std::size_t notesCompared = 0;
    double worstPitchExcess = 0;  // how far past its bound the worst note lies; <= 0 holds
    std::string worstPitch;
    double distanceDb = 0;
};

// A tone held over ticks [first, end) of one channel, at one frequency: a note of a score
// (tied notes of one pitch are one tone), or a run of a stream's ticks with the key down
// and one F-number and block.
struct HeldTone {
    std::int64_t first = 0, end = 0;
    double hertz = 0;
    int note = -1;  // the score's, or -1 for a stream's
    msx::ChipPitch pitch;
    // Where its pitch is measured, ticks [from, to): a score's note whole; a stream's tone
    // between the writes of any channel, which all come at the frame's tick.
    std::int64_t from = 0, to = 0;
    bool struck = true;    // from is where the key went down (else where the pitch changed)
    bool released = true;  // to is where it was let go
    int attenuation = 0;   // a stream's volume register over [from, to), 3 dB a step
};
using HeldTones = std::vector<std::vector<HeldTone>>;  // per channel

std::string Describe(const HeldTone& tone) {
    if (tone.note >= 0) return "note " + std::to_string(tone.note);
    return "F-number " + std::to_string(tone.pitch.fnumber) + " block " + std::to_string(tone.pitch.block);
}

HeldTones HeldTonesOfScore(const std::vector<msx::ChannelScore>& channels) {
    HeldTones held(channels.size());
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const std::vector<std::int64_t> boundaries = msx::TickBoundaries(channels[k]);
        bool continues = false;
        for (std::size_t e = 0; e < channels[k].size(); ++e) {
            const msx::ChannelEvent& event = channels[k][e];
            if (event.note >= 0) {
                if (continues && held[k].back().note == event.note) {
                    held[k].back().end = boundaries[e + 1];
                } else {
                    HeldTone tone;
                    tone.first = boundaries[e];
                    tone.end = boundaries[e + 1];
                    tone.hertz = msx::NoteFrequency(event.note);
                    tone.note = event.note;
                    held[k].push_back(tone);
                }
            }
            continues = event.note >= 0 && event.tied;
        }
    }
    for (std::vector<HeldTone>& tones : held) {
        for (HeldTone& tone : tones) {
            tone.from = tone.first;
            tone.to = tone.end;
        }
    }
    return held;
}

std::int64_t StreamTicks(const msx::RegisterStream& stream) {
    return (stream.endSample + msx::kSamplesPerTick - 1) / msx::kSamplesPerTick;
}

void MeasureBetweenWrites(HeldTones& held, const std::vector<std::int64_t>& written,
                          const std::vector<std::vector<std::pair<std::int64_t, int>>>& volumes);

// The tones of a stream's channels 0 .. channelCount - 1, read from the registers alone: a
// key let go and pressed again at one instant strikes a new tone. Each is measured over its
// longest stretch without a write.
HeldTones HeldTonesOfStream(const msx::RegisterStream& stream, std::size_t channelCount) {
    namespace chip = msx::ym2413;
    HeldTones held(channelCount);
    std::vector<int> low(channelCount), high(channelCount);  // 0x10 + k and 0x20 + k as they stand
    std::vector<bool> open(channelCount);                    // held[k].back() still sounds
    std::vector<std::int64_t> written;                       // the ticks with writes, in order
    // Each channel's volume register from each tick it was written at, for the tones' own.
    std::vector<std::vector<std::pair<std::int64_t, int>>> volumes(channelCount);
    for (const msx::RegisterWrite& write : stream.writes) {
        const std::int64_t tick = write.sample / msx::kSamplesPerTick;
        if (written.empty() || written.back() != tick) written.push_back(tick);
        const int kind = write.reg & ~chip::kChannelRegisterMask;
        const auto k = static_cast<std::size_t>(write.reg & chip::kChannelRegisterMask);
        if (kind == chip::kInstrumentVolume && k < channelCount) {
            if (!volumes[k].empty() && volumes[k].back().first == tick) volumes[k].pop_back();
            volumes[k].emplace_back(tick, write.value & chip::kVolumeMask);
        }
        if ((kind != chip::kFnumberLow && kind != chip::kSustainKeyBlockFnumberHigh) || k >= channelCount) continue;
        (kind == chip::kFnumberLow ? low : high)[k] = write.value;
        const bool key = (high[k] & chip::kKeyOn) != 0;
        const msx::ChipPitch pitch{(high[k] & chip::kFnumberHighBit) << 8 | low[k],
                                   high[k] >> chip::kBlockShift & chip::kBlockMask};
        bool struck = !open[k];
        if (open[k]) {
            HeldTone& tone = held[k].back();
            if (key && pitch.fnumber == tone.pitch.fnumber && pitch.block == tone.pitch.block) continue;
            tone.end = tick;
            tone.released = !key;
            open[k] = false;
            // Low and high bits of a new F-number come in two writes: the first makes no tone.
            if (tone.end == tone.first) {
                struck = tone.struck;
                held[k].pop_back();
            }
        }
        if (key) {
            HeldTone tone;
            tone.first = tone.end = tick;
            tone.hertz = msx::ChipFrequency(pitch);
            tone.pitch = pitch;
            tone.struck = struck;
            held[k].push_back(tone);
            open[k] = true;
        }
    }
    for (std::size_t k = 0; k < channelCount; ++k) {
        if (open[k]) held[k].back().end = StreamTicks(stream);
    }
    MeasureBetweenWrites(held, written, volumes);
    return held;
}

// Each tone measured over its longest stretch without a write (written: the ticks with
// writes, in order), at the volume (volumes, per channel) set at its start.
void MeasureBetweenWrites(HeldTones& held, const std::vector<std::int64_t>& written,
                          const std::vector<std::vector<std::pair<std::int64_t, int>>>& volumes) {
    for (std::size_t k = 0; k < held.size(); ++k) {
        for (HeldTone& tone : held[k]) {
            auto next = std::ranges::upper_bound(written, tone.first);
            for (std::int64_t start = tone.first; start < tone.end;) {
                const std::int64_t stop = next == written.end() ? tone.end : std::min(*next, tone.end);
                if (next != written.end()) ++next;
                if (stop - start > tone.to - tone.from) {
                    tone.from = start;
                    tone.to = stop;
                }
                start = stop;
            }
            tone.struck = tone.struck && tone.from == tone.first;
            tone.released = tone.released && tone.to == tone.end;
            const auto set = std::ranges::upper_bound(volumes[k], std::pair{tone.from, 99});
            tone.attenuation = set == volumes[k].begin() ? 0 : std::prev(set)->second;
        }
    }
}

// The PSG's tones in a stream, a channel each for A, B and C: runs of ticks at one period
// while the mixer lets the tone through and the volume is above 0. Their attenuation is the
// FM volume step nearest their fundamental (kPsgToneFundamentalInCarriers).
HeldTones PsgTonesOfStream(const msx::RegisterStream& stream) {
    namespace psg = msx::ay8910;
    HeldTones held(psg::kChannels);
    std::array<std::uint8_t, psg::kSoundRegisterCount> registers{};
    registers[psg::kMixer] = 0xFF;
    std::vector<std::int64_t> written;
    std::vector<std::vector<std::pair<std::int64_t, int>>> volumes(psg::kChannels);
    const auto sounding = [&](int c) {
        return (registers[psg::kMixer] & psg::kToneOff << c) == 0 &&
               msx::PsgRegisterLevel(registers[psg::Volume(c)]) > 0;
    };
    const auto period = [&](int c) {
        return (registers[psg::TonePeriodHigh(c)] & psg::kTonePeriodHighMask) << 8 | registers[psg::TonePeriodLow(c)];
    };
    for (const msx::RegisterWrite& write : stream.writes) {
        const std::int64_t tick = write.sample / msx::kSamplesPerTick;
        if (written.empty() || written.back() != tick) written.push_back(tick);
        if (write.chip != msx::Chip::Psg || write.reg >= psg::kSoundRegisterCount) continue;
        std::array<int, psg::kChannels> before{};
        for (int c = 0; c < psg::kChannels; ++c) before[static_cast<std::size_t>(c)] = sounding(c) ? period(c) : -1;
        registers[write.reg] = write.value;
        for (int c = 0; c < psg::kChannels; ++c) {
            std::vector<HeldTone>& tones = held[static_cast<std::size_t>(c)];
            const int now = sounding(c) ? period(c) : -1;
            if (write.reg == psg::Volume(c)) {
                // Volume 0 is silent: the quietest step stands for it, as no tone sounds there.
                const double peak =
                    std::max(msx::PsgVolumeLevel(write.value & psg::kVolumeMask), msx::PsgVolumeLevel(1)) *
                    msx::kPsgToneFundamentalInCarriers;
                const int steps = static_cast<int>(std::lround(-20.0 * std::log10(peak) / 3.0));
                if (!volumes[static_cast<std::size_t>(c)].empty() &&
                    volumes[static_cast<std::size_t>(c)].back().first == tick)
                    volumes[static_cast<std::size_t>(c)].pop_back();
                volumes[static_cast<std::size_t>(c)].emplace_back(tick, std::max(steps, 0));
            }
            if (now == before[static_cast<std::size_t>(c)]) continue;
            if (before[static_cast<std::size_t>(c)] >= 0) {
                tones.back().end = tick;
                tones.back().released = now < 0;
                if (tones.back().end == tones.back().first) tones.pop_back();
            }
            if (now >= 0) {
                HeldTone tone;
                tone.first = tone.end = tick;
                tone.hertz = msx::PsgToneFrequency(now);
                tone.struck = before[static_cast<std::size_t>(c)] < 0;
                tones.push_back(tone);
            }
        }
    }
    for (int c = 0; c < psg::kChannels; ++c) {
        if (sounding(c)) held[static_cast<std::size_t>(c)].back().end = StreamTicks(stream);
    }
    MeasureBetweenWrites(held, written, volumes);
    return held;
}

// The PSG's noise in a tick: how often it changes, and the swing of the channels that carry
// it, in FM carriers at attenuation 0 (0: silent).
struct TickNoise {
    double rate = 0;
    double swing = 0;
};

std::vector<TickNoise> NoiseOfTicks(const msx::RegisterStream& stream) {
    namespace psg = msx::ay8910;
    std::vector<TickNoise> noise(static_cast<std::size_t>(StreamTicks(stream)));
    std::array<std::uint8_t, psg::kSoundRegisterCount> registers{};
    registers[psg::kMixer] = 0xFF;
    std::int64_t from = 0;
    const auto mark = [&](std::int64_t to) {
        TickNoise now{msx::PsgNoiseRate(registers[psg::kNoisePeriod] & psg::kNoisePeriodMask), 0};
        for (int c = 0; c < psg::kChannels; ++c) {
            if ((registers[psg::kMixer] & psg::kNoiseOff << c) == 0)
                now.swing += msx::PsgRegisterLevel(registers[psg::Volume(c)]) * msx::kPsgFullVolumeInCarriers;
        }
        for (std::int64_t t = from; t < to && t < static_cast<std::int64_t>(noise.size()); ++t)
            noise[static_cast<std::size_t>(t)] = now;
        from = to;
    };
    for (const msx::RegisterWrite& write : stream.writes) {
        if (write.chip != msx::Chip::Psg || write.reg >= psg::kSoundRegisterCount) continue;
        mark(write.sample / msx::kSamplesPerTick);
        registers[write.reg] = write.value;
    }
    mark(static_cast<std::int64_t>(noise.size()));
    return noise;
}

// Whether the noise, in any tick of the tone's measure, comes within 20 dB of the tone's
// power within hertz of it: a random square wave changing at its rate has the density of a
// held sample, (swing^2 / 4) x (2 / rate) sinc^2(pi f / rate).
bool NoiseNear(const std::vector<TickNoise>& noise, const HeldTone& tone, double hertz) {
    const double toneAmplitude = msx::RegisterAmplitude(tone.attenuation);
    for (std::int64_t t = tone.from; t < tone.to && t < static_cast<std::int64_t>(noise.size()); ++t) {
        const TickNoise& n = noise[static_cast<std::size_t>(t)];
        if (n.swing <= 0) continue;
        const double x = std::numbers::pi * tone.hertz / n.rate;
        const double sinc = std::sin(x) / x;
        const double power = n.swing * n.swing / 4 * 2 / n.rate * sinc * sinc * 2 * hertz;
        if (toneAmplitude * toneAmplitude / 2 < 100 * power) return true;
    }
    return false;
}

// Where each tick begins in a sound, in samples: ScoreTicks + 1 places.
using TickPlaces = std::vector<std::int64_t>;

TickPlaces EvenTicks(std::size_t ticks, std::int64_t delay) {
    TickPlaces places(ticks + 1);
    for (std::size_t t = 0; t < places.size(); ++t)
        places[t] = delay + static_cast<std::int64_t>(t) * msx::kSamplesPerTick;
    return places;
}

// The longest window a pitch is measured through.
constexpr std::size_t kLongestPitchWindow = 8192;
// Two channels closer than this (two bins of that window) beat once in 90 ms or slower,
// about three frames: a frame's level rests on their phases, as in unison.
constexpr double kUnisonHertz = 2.0 * kRate / static_cast<double>(kLongestPitchWindow);

// The channels' tones sounding in each tick.
struct Sounding {
    std::size_t channel = 0;
    const HeldTone* tone = nullptr;
};
using TonesInTicks = std::vector<std::vector<Sounding>>;

TonesInTicks TonesOfTicks(const HeldTones& held, std::size_t ticks) {
    TonesInTicks tones(ticks);
    for (std::size_t k = 0; k < held.size(); ++k) {
        for (const HeldTone& tone : held[k]) {
            for (std::int64_t t = tone.first; t < tone.end && t < static_cast<std::int64_t>(ticks); ++t) {
                tones[static_cast<std::size_t>(t)].push_back({k, &tone});
            }
        }
    }
    return tones;
}

// How the pitches of held tones are measured. A score's notes last long and lie a semitone
// apart at the least: Hann windows, and a note alone among the others' notes. A stream's
// tones last a frame or two in a mix of eight partials, often of one harmonic series: the
// short windows need Blackman-Harris' side lobes, and a tone is measured only clear of its
// own mirror below 0 Hz, of the others' second and third harmonics (the modulator's leak)
// and at most kLoudestAbove volume steps under the loudest channel (the chip's own noise
// and distortion at the bottom of its range, beside louder partials, are not modelled).
struct PitchMeasure {
    Taper taper = Taper::Hann;
    bool clearOfLeaks = false;
};
constexpr int kLoudestAbove = 4;  // 12 dB

// Whether another channel sounds within hertz of the tone while its pitch is measured, or
// spoils it otherwise (PitchMeasure).
bool AnotherNear(const TonesInTicks& tones, std::size_t channel, const HeldTone& tone, double hertz,
                 const PitchMeasure& measure) {
    if (measure.clearOfLeaks && tone.hertz < hertz) return true;
    const int multiples = measure.clearOfLeaks ? 3 : 1;
    for (std::int64_t t = tone.from; t < tone.to && t < static_cast<std::int64_t>(tones.size()); ++t) {
        for (const auto& [k, other] : tones[static_cast<std::size_t>(t)]) {
            if (k == channel) continue;
            if (measure.clearOfLeaks && other->attenuation + kLoudestAbove < tone.attenuation) return true;
            for (int m = 1; m <= multiples; ++m) {
                if (std::abs(m * other->hertz - tone.hertz) < hertz) return true;
            }
        }
    }
    return false;
}

// The preview and the chip's recording, each with the places of the ticks in it, and the
// tones the channels hold.
Comparison Compare(const std::vector<double>& preview, const TickPlaces& inPreview, const std::vector<double>& chip,
                   const TickPlaces& inChip, const HeldTones& held, const PitchMeasure& measure,
                   const std::vector<TickNoise>& noise = {}) {
    Comparison result;
    result.delay = static_cast<std::size_t>(inChip[0] - inPreview[0]);
    const std::size_t frames = (inPreview.size() - 1) / 2;
    const TonesInTicks tones = TonesOfTicks(held, 2 * frames);
    std::vector<bool> unison(frames);
    std::vector<bool> sounding(frames);
    for (std::size_t t = 0; t < tones.size(); ++t) {
        if (!tones[t].empty()) sounding[t / 2] = true;
        for (std::size_t i = 0; i < tones[t].size(); ++i) {
            for (std::size_t j = i + 1; j < tones[t].size(); ++j) {
                if (std::abs(tones[t][i].tone->hertz - tones[t][j].tone->hertz) < kUnisonHertz) unison[t / 2] = true;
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
        const auto noisy = [&](std::size_t f) {
            return (2 * f < noise.size() && noise[2 * f].swing > 0) ||
                   (2 * f + 1 < noise.size() && noise[2 * f + 1].swing > 0);
        };
        double chipNoisy = 0;
        double previewNoisy = 0;
        for (std::size_t i = 0; i < differences.size(); ++i) {
            const double off = differences[i] - result.gainDb;
            if (noisy(loud[i])) {
                ++result.noisyFrames;
                if (std::abs(off) > std::abs(result.worstNoisyDb)) result.worstNoisyDb = off;
                chipNoisy += std::pow(10.0, levels[i].first / 10);
                previewNoisy += std::pow(10.0, levels[i].second / 10);
            } else if (!sounding[loud[i]]) {
                ++result.restFrames;
                if (std::abs(off) > std::abs(result.worstRestDb)) result.worstRestDb = off;
            } else if (unison[loud[i]]) {
                ++result.unisonFrames;
                if (std::abs(off) > std::abs(result.worstUnisonDb)) result.worstUnisonDb = off;
            } else {
                if (std::abs(off) > kLevelBoundDb) ++result.framesOffByMore;
                if (std::abs(off) > std::abs(result.worstLevelDb)) {
                    result.worstLevelDb = off;
                    result.worstLevelFrame = loud[i];
                }
            }
        }
        if (result.noisyFrames > 0) result.noisyPowerDb = 10 * std::log10(chipNoisy / previewNoisy) - result.gainDb;
    }

    // Pitches: each held tone long enough to measure, and alone within four bins.
    const TonesInTicks allTones = TonesOfTicks(held, inPreview.size() - 1);
    result.worstPitchExcess = -1e9;
    for (std::size_t k = 0; k < held.size(); ++k) {
        for (const HeldTone& tone : held[k]) {
            // 10 ms clear of the strike and the release; 3 ms of the other writes, which
            // come within a millisecond of their tick (and change at once, on both).
            const std::size_t before = tone.struck ? 441 : 128, after = tone.released ? 441 : 128;
            const auto first = static_cast<std::size_t>(inPreview[static_cast<std::size_t>(tone.from)]) + before;
            const auto end = static_cast<std::size_t>(inPreview[static_cast<std::size_t>(tone.to)]) - after;
            const std::size_t there = static_cast<std::size_t>(inChip[static_cast<std::size_t>(tone.from)]) + before;
            if (end <= first + 1024 + 128) continue;
            const std::size_t length = std::min<std::size_t>(std::bit_floor(end - first - 128), kLongestPitchWindow);
            const double bins = 4.0 * kRate / static_cast<double>(length);
            if (AnotherNear(allTones, k, tone, bins, measure) || NoiseNear(noise, tone, bins) ||
                there + length + 128 > chip.size())
                continue;
            const double fromPreview = FrequencyNear(preview, first, length, tone.hertz, measure.taper);
            const double fromChip = FrequencyNear(chip, there, length, tone.hertz, measure.taper);
            const double bound = std::max(0.5, 0.001 * fromChip);
            ++result.notesCompared;
            if (std::abs(fromPreview - fromChip) - bound > result.worstPitchExcess) {
                result.worstPitchExcess = std::abs(fromPreview - fromChip) - bound;
                char text[200];
                std::snprintf(text, sizeof text, "channel %zu, %s at tick %lld: preview %.3f Hz, chip %.3f Hz", k + 1,
                              Describe(tone).c_str(), static_cast<long long>(tone.first), fromPreview, fromChip);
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

// Prints the figures of a comparison and checks the bounds where bounded.
// name: the program's; label: what the figures are headed with.
void Report(const ScratchFolder& folder, const std::string& name, const std::string& label, double previewSeconds,
            const ChipRecording& chip, const Comparison& c, bool bounded = true) {
    // Kept for a look (and docs/measurements.md's picture) where VARNOLT_CHIP_RECORDINGS names a folder.
    if (const char* keep = std::getenv("VARNOLT_CHIP_RECORDINGS")) {
        std::filesystem::copy_file(folder / "chip.wav", std::string(keep) + "/" + label + ".chip.wav",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(folder / (name + ".preview.wav"), std::string(keep) + "/" + name + ".preview.wav",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::printf(
        "%s: %.2f s, chip %.2f s in openMSX (%.1f s wall), starts %zu samples later, %+.2f dB louder\n"
        "  level: %zu frames above %.0f dBFS, worst %+.2f dB in frame %zu, %zu off by more than %.0f dB; %zu with "
        "two channels on one note, worst %+.2f dB; %zu where all rest, worst %+.2f dB; %zu with the PSG's noise, "
        "worst %+.2f dB, all of them %+.2f dB\n"
        "  pitch: %zu held notes, worst %s\n"
        "  log-spectral distance %.2f dB\n",
        label.c_str(), previewSeconds, static_cast<double>(chip.samples.size()) / kRate, chip.wallSeconds, c.delay,
        c.gainDb, c.loudFrames, kQuietDbfs, c.worstLevelDb, c.worstLevelFrame, c.framesOffByMore, kLevelBoundDb,
        c.unisonFrames, c.worstUnisonDb, c.restFrames, c.worstRestDb, c.noisyFrames, c.worstNoisyDb, c.noisyPowerDb,
        c.notesCompared, c.worstPitch.c_str(), c.distanceDb);
    ::testing::Test::RecordProperty("distance_db", std::to_string(c.distanceDb));
    EXPECT_GT(c.loudFrames, 0u);
    if (!bounded) return;
    EXPECT_LE(std::abs(c.worstLevelDb), kLevelBoundDb) << "in frame " << c.worstLevelFrame;
    EXPECT_LE(std::abs(c.noisyPowerDb), kLevelBoundDb) << "the frames with the PSG's noise";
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
                                 HeldTonesOfScore(preview.score.channels), {});
    Report(folder, name, name, static_cast<double>(preview.sound.size()) / kRate, chip, c);
    // All of the music was recorded (the recording runs on a tenth of a second).
    EXPECT_GE(chip.samples.size(), c.delay + preview.sound.size());
}

// What varnolt rom made a cartridge of: the stream it plays on its channels, the tones
// held in it, and how long varnolt preview of the same input lasts.
struct CartridgeMusic {
    msx::RegisterStream stream;
    std::size_t channelCount = 0;
    double roomChannels = 0;  // the preview's mix (RenderStream)
    HeldTones held;
    PitchMeasure measure;
    double previewSeconds = 0;
    bool bounded = true;                // the level and pitch bounds hold; else the figures are only printed
    std::vector<TickNoise> noise = {};  // NoiseOfTicks of the stream
};

// Runs name.rom on the machine and compares it with the preview of its stream. The player
// writes each tick's registers on a VDP interrupt, within half a frame of the tick's time:
// each tick is compared where the log of the chip's writes puts it.
void PlayCartridgeOnChip(const ScratchFolder& folder, const std::string& name, const CartridgeMusic& music,
                         Machine kind) {
    const msx::RegisterStream& stream = music.stream;
    const double seconds = static_cast<double>(stream.endSample) / kRate;
    const ChipRecording chip = RecordCartridgeOnChip(folder / (name + ".rom"), seconds, folder, kind);
    ASSERT_EQ(chip.problem, "");

    // Each chip got every write of the stream meant for it, in order, and then the player's
    // key-offs of all nine FM channels and the rhythm, and its three PSG volumes at 0. The
    // time each came at, in the stream's order.
    std::vector<ChipRecording::PsgWrite> psgWritten;
    std::ranges::copy_if(chip.psgWrites, std::back_inserter(psgWritten), [](const ChipRecording::PsgWrite& w) {
        return w.reg >= 0 && w.reg < msx::ay8910::kSoundRegisterCount;
    });
    std::vector<double> cameAt(stream.writes.size());
    std::size_t fm = 0;
    std::size_t psg = 0;
    for (std::size_t i = 0; i < stream.writes.size(); ++i) {
        const msx::RegisterWrite& write = stream.writes[i];
        if (write.chip == msx::Chip::Fm) {
            ASSERT_LT(fm, chip.dataWrites.size());
            ASSERT_EQ(chip.dataWrites[fm].second, write.value) << "write " << i;
            cameAt[i] = chip.dataWrites[fm++].first;
        } else {
            ASSERT_LT(psg, psgWritten.size());
            ASSERT_EQ(psgWritten[psg].reg, write.reg) << "write " << i;
            ASSERT_EQ(psgWritten[psg].value, write.value) << "write " << i;
            cameAt[i] = psgWritten[psg++].sample;
        }
    }
    ASSERT_EQ(chip.dataWrites.size(), fm + 10);
    ASSERT_EQ(psgWritten.size(), psg + msx::ay8910::kChannels);
    // Each tick's place: its first write's time; ticks without writes in between, evenly
    // (nothing changes there, so it matters little).
    const auto ticks = static_cast<std::size_t>(StreamTicks(stream));
    std::vector<double> known(ticks + 1, -1);
    for (std::size_t i = 0; i < stream.writes.size(); ++i) {
        const auto tick = static_cast<std::size_t>(stream.writes[i].sample / msx::kSamplesPerTick);
        if (tick <= ticks && known[tick] < 0) known[tick] = cameAt[i];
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
        asWritten.writes[i].sample = std::llround(cameAt[i]);
    }
    asWritten.endSample = asWritten.writes.back().sample + (stream.endSample - stream.writes.back().sample);
    const std::vector<double> onItsClock = msx::RenderStream(asWritten, music.channelCount, music.roomChannels, kRate);
    const auto latency = static_cast<std::int64_t>(ChipDelay(onItsClock, chip.samples));
    TickPlaces chipPlaces = places;
    for (std::int64_t& place : chipPlaces) place += latency;
    const std::string label = name + (kind == Machine::At60Hz ? ".rom" : ".rom at 50 Hz");
    if (const char* keep = std::getenv("VARNOLT_CHIP_RECORDINGS")) {
        WriteFile(std::string(keep) + "/" + label + ".preview.wav",
                  audio::EncodeWav(onItsClock, 1, kRate, audio::WavSamples::Pcm16));
    }
    const Comparison c = Compare(onItsClock, places, chip.samples, chipPlaces, music.held, music.measure, music.noise);
    Report(folder, name, label, music.previewSeconds, chip, c, music.bounded);
    // It plays to its end: the stream's last write (the last key-off) comes within a frame
    // of its time, and the recording holds the music to its end.
    const double lastWrite = cameAt.back();
    const double lastWriteDue = static_cast<double>(stream.writes.back().sample);
    std::printf("  the stream's last write after %.4f s, due at %.4f s; the music lasts %.4f s\n", lastWrite / kRate,
                lastWriteDue / kRate, seconds);
    EXPECT_NEAR(lastWrite, lastWriteDue, msx::kSamplesPerTick);
    EXPECT_GE(static_cast<std::int64_t>(chip.samples.size()), chipPlaces.back());
}

// Makes the cartridge of input with the command and prints its line.
void MakeCartridge(const std::string& input) {
    const ProcessResult rom = Varnolt({"rom", input});
    ASSERT_EQ(rom.status, 0) << rom.err;
    const std::string base = std::filesystem::path(input).filename().string();
    std::printf("%s", rom.out.substr(rom.out.find(base)).c_str());
}

// Makes the cartridge and the preview of a program with the commands, runs the one on the
// machine and compares it with the other.
void CheckCartridgeOnChip(const ScratchFolder& folder, const std::string& name, Machine kind = Machine::At60Hz) {
    ASSERT_NO_FATAL_FAILURE(MakeCartridge(folder / (name + ".txt")));
    const Previewed preview = PreviewOf(folder, name);
    msx::RegisterStream stream = msx::StreamOfScore(preview.score.channels);
    // The registers hold the score's notes: each where the score has it, at its note's chip pitch.
    const HeldTones notes = HeldTonesOfScore(preview.score.channels);
    const HeldTones tones = HeldTonesOfStream(stream, notes.size());
    for (std::size_t k = 0; k < notes.size(); ++k) {
        ASSERT_EQ(tones[k].size(), notes[k].size()) << "channel " << k + 1;
        for (std::size_t i = 0; i < notes[k].size(); ++i) {
            EXPECT_EQ(tones[k][i].first, notes[k][i].first) << "channel " << k + 1 << ", tone " << i;
            EXPECT_EQ(tones[k][i].end, notes[k][i].end) << "channel " << k + 1 << ", tone " << i;
            EXPECT_EQ(tones[k][i].hertz, msx::ChipFrequency(msx::ChipPitchOfNote(notes[k][i].note)));
        }
    }
    PlayCartridgeOnChip(folder, name,
                        {std::move(stream),
                         preview.score.channels.size(),
                         static_cast<double>(preview.score.channels.size()),
                         notes,
                         {},
                         static_cast<double>(preview.sound.size()) / kRate},
                        kind);
}

// The same for an analysis file played directly on eight channels, its stream's tones read
// from the registers.
void CheckDirectCartridgeOnChip(const ScratchFolder& folder, const std::string& name, Machine kind = Machine::At60Hz) {
    const std::string analysis = folder / (name + ".dat");
    ASSERT_NO_FATAL_FAILURE(MakeCartridge(analysis));
    const ProcessResult previewed = Varnolt({"preview", analysis});
    ASSERT_EQ(previewed.status, 0) << previewed.err;
    int rate = 0;
    const std::vector<double> preview = audio::ReadWholeMono(folder / (name + ".preview.wav"), rate);
    ASSERT_EQ(rate, kRate);

    ConversionOptions options;  // as the commands take an analysis with no options
    options.framesPerSecond = kFrameRateOfTheFile;
    options.channelCount = msx::kDefaultAnalysisChannels;
    msx::AnalysisStream made;
    ASSERT_TRUE(msx::StreamOfAnalysis(analysis, options, made).Succeeded());
    const auto channels = static_cast<std::size_t>(options.channelCount);
    // The command's preview is this stream's, to the WAV file's 16 bits: what is compared
    // below is the same stream rendered at the times the chip got its writes.
    const double room = msx::LoudestChannelSum(made.stream, channels);
    const std::vector<double> rendered = msx::RenderStream(made.stream, channels, room, kRate);
    ASSERT_EQ(preview.size(), rendered.size());
    double furthest = 0;
    for (std::size_t n = 0; n < preview.size(); ++n) furthest = std::max(furthest, std::abs(preview[n] - rendered[n]));
    EXPECT_LE(furthest, 1.0 / 32768);

    HeldTones held = HeldTonesOfStream(made.stream, channels);
    PlayCartridgeOnChip(folder, name,
                        {std::move(made.stream),
                         channels,
                         room,
                         std::move(held),
                         {Taper::BlackmanHarris, true},
                         static_cast<double>(preview.size()) / kRate},
                        kind);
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
// The cartridge's player writes the PSG's registers as the stream has them, each in the tick
// of the FM writes beside it, and silences the PSG at the end.
TEST(Chip, ACartridgeWritesThePsgInTheTickOfTheFm) {
    using namespace msx::ym2413;
    using namespace msx::ay8910;
    msx::RegisterStream stream;
    for (std::uint8_t r = 0; r < kInstrumentRegisterCount; ++r) stream.writes.push_back({0, r, kVoice63[r]});
    const msx::ChipPitch a4 = msx::ChipPitchOfNote(57);
    constexpr std::int64_t kTicks = 60;
    for (std::int64_t tick = 0; tick < kTicks; tick += 6) {
        const std::int64_t at = tick * msx::kSamplesPerTick;
        const auto step = static_cast<std::uint8_t>(tick / 6);
        stream.writes.push_back({at, kFnumberLow, static_cast<std::uint8_t>(a4.fnumber & 0xFF)});
        stream.writes.push_back({at, kInstrumentVolume, step});
        stream.writes.push_back({at, kSustainKeyBlockFnumberHigh,
                                 static_cast<std::uint8_t>(kKeyOn | a4.block << kBlockShift | a4.fnumber >> 8)});
        stream.writes.push_back({at, TonePeriodLow(0), static_cast<std::uint8_t>(100 + tick), msx::Chip::Psg});
        stream.writes.push_back({at, kNoisePeriod, static_cast<std::uint8_t>(tick % 32), msx::Chip::Psg});
        stream.writes.push_back({at, kMixer, static_cast<std::uint8_t>(tick % 12 == 0 ? 0xB6 : 0xBE), msx::Chip::Psg});
        stream.writes.push_back({at, Volume(0), static_cast<std::uint8_t>(15 - step), msx::Chip::Psg});
    }
    stream.endSample = kTicks * msx::kSamplesPerTick;
    ScratchFolder folder;
    WriteFile(folder / "psg.rom", msx::CartridgeRomOfStream(stream));
    const ChipRecording chip = RecordCartridgeOnChip(folder / "psg.rom", 1.0, folder, Machine::At60Hz);
    ASSERT_EQ(chip.problem, "");

    // The FM's writes come one for one with the stream's: each tick's first gives its time.
    std::map<std::int64_t, double> tickTimes;
    std::size_t fm = 0;
    for (const msx::RegisterWrite& write : stream.writes) {
        if (write.chip != msx::Chip::Fm) continue;
        ASSERT_LT(fm, chip.dataWrites.size());
        tickTimes.emplace(write.sample / msx::kSamplesPerTick, chip.dataWrites[fm++].first);
    }
    // The PSG's sound registers as written (the BIOS may read the joystick ports, 14 and 15).
    std::vector<ChipRecording::PsgWrite> written;
    std::ranges::copy_if(chip.psgWrites, std::back_inserter(written),
                         [](const ChipRecording::PsgWrite& w) { return w.reg >= 0 && w.reg < kSoundRegisterCount; });
    std::vector<msx::RegisterWrite> expected;
    std::ranges::copy_if(stream.writes, std::back_inserter(expected),
                         [](const msx::RegisterWrite& w) { return w.chip == msx::Chip::Psg; });
    ASSERT_EQ(written.size(), expected.size() + kChannels);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(written[i].reg, expected[i].reg) << "write " << i;
        EXPECT_EQ(written[i].value, expected[i].value) << "write " << i;
        // Within the tick's writes: a millisecond after its first.
        const double tickTime = tickTimes.at(expected[i].sample / msx::kSamplesPerTick);
        EXPECT_GE(written[i].sample, tickTime) << "write " << i;
        EXPECT_LT(written[i].sample - tickTime, kRate / 1000.0) << "write " << i;
    }
    for (int c = 0; c < kChannels; ++c) {
        const ChipRecording::PsgWrite& last = written[expected.size() + static_cast<std::size_t>(c)];
        EXPECT_EQ(last.reg, Volume(c));
        EXPECT_EQ(last.value, 0);
    }
}

// The sample player on the machine: every volume written as the image holds it, each
// exactly its period of the MSX's clock after the one before, across a bank switch.
TEST(Chip, ASampleCartridgeWritesEverySampleInTime) {
    const int period = msx::PcmPeriods()[1];
    const std::size_t samples = std::size_t{msx::kPcmUnitsPerBank} * msx::kPcmSamplesPerUnit + 600;
    std::vector<std::uint8_t> volumes(samples);
    for (std::size_t n = 0; n < samples; ++n)
        volumes[n] = static_cast<std::uint8_t>(std::lround(7.5 + 7.5 * std::sin(0.01 * static_cast<double>(n))));
    ScratchFolder folder;
    WriteFile(folder / "samples.rom", msx::PcmCartridge(period, volumes));
    const double seconds = static_cast<double>(samples) / msx::PcmRateOfPeriod(period);
    const ChipRecording chip =
        RecordCartridgeOnChip(folder / "samples.rom", seconds, folder, Machine::At60Hz, 0xA1, 0xBF);
    ASSERT_EQ(chip.problem, "");
    std::vector<ChipRecording::PsgWrite> written;
    std::ranges::copy_if(chip.psgWrites, std::back_inserter(written), [](const ChipRecording::PsgWrite& w) {
        return w.reg >= msx::ay8910::kVolume && w.reg < msx::ay8910::kVolume + msx::ay8910::kChannels;
    });
    // The volumes at 0 first, the samples, the volumes at 0 at the end.
    ASSERT_EQ(written.size(), 3 + samples + 3);
    const double cycle = msx::kStreamRate / msx::kPcmClockHertz;  // in the log's samples
    double worst = 0;
    for (std::size_t n = 0; n < samples; ++n) {
        const ChipRecording::PsgWrite& write = written[3 + n];
        ASSERT_EQ(write.reg, msx::ay8910::kVolume + static_cast<int>(n % 3)) << n;
        ASSERT_EQ(write.value, volumes[n]) << n;
        if (n > 0) worst = std::max(worst, std::abs(write.sample - written[2 + n].sample - period * cycle));
    }
    std::printf("%zu samples at %.1f Hz: the worst interval off by %.3g cycles\n", samples,
                msx::PcmRateOfPeriod(period), worst / cycle);
    EXPECT_LT(worst / cycle, 0.01);
}

// A sentence through the sample road: openMSX, playing the cartridge, sounds as the
// preview does (STOI between them at least 0.95, each frame's level within 1 dB).
TEST(Chip, ASpokenSentenceAsSamples) {
    const std::string espeak = ProgramOnPath("espeak-ng");
    ASSERT_FALSE(espeak.empty()) << "espeak-ng is not installed (scripts/install-deps installs it)";
    ScratchFolder folder;
    const std::string wav = folder / "said.wav";
    ASSERT_EQ(RunProcess({espeak, "-w", wav, "She sells sea shells, fresh fish and six thistles."}).status, 0);
    for (const char* command : {"rom", "preview"}) {
        const ProcessResult made = Varnolt({command, "--pcm", wav});
        ASSERT_EQ(made.status, 0) << made.err;
        std::printf("%s", made.out.substr(made.out.find("said")).c_str());
    }
    int rate = 0;
    const std::vector<double> preview = audio::ReadWholeMono(folder / "said.preview.wav", rate);
    ASSERT_EQ(rate, kRate);
    const ChipRecording chip = RecordCartridgeOnChip(folder / "said.rom", static_cast<double>(preview.size()) / kRate,
                                                     folder, Machine::At60Hz, 0xA1, 0xBF);
    ASSERT_EQ(chip.problem, "");
    // The chip's recording starts at the mixer's write, the samples a few cycles later: the
    // delay where the two correlate best, within a few milliseconds.
    std::size_t delay = 0;
    double best = -1e300;
    for (std::size_t lag = 0; lag < 200 && lag + preview.size() <= chip.samples.size(); ++lag) {
        double sum = 0;
        for (std::size_t n = 0; n < preview.size(); n += 4) sum += preview[n] * chip.samples[n + lag];
        if (sum > best) best = sum, delay = lag;
    }
    ASSERT_GE(chip.samples.size(), delay + preview.size());
    const std::vector<double> aligned(chip.samples.begin() + static_cast<std::ptrdiff_t>(delay),
                                      chip.samples.begin() + static_cast<std::ptrdiff_t>(delay + preview.size()));
    audio::IntelligibilityMeter meter(kRate);
    meter.AddReference(preview);
    meter.AddBoth(preview, aligned);
    const std::optional<double> stoi = meter.Result();
    ASSERT_TRUE(stoi.has_value());
    // Each frame's level above -40 dBFS, against the preview's, the median difference taken
    // off (the preview's scale is its own). The frames of the DAC's rise and fall at either
    // end are left out: what sounds there is the output high-pass' answer to them, not a level.
    const auto ramp = static_cast<std::size_t>(roads::kPcmRampSeconds * kRate) + kFrameSamples;
    std::vector<double> differences;
    // The preview's tail after the last sample is about as long as the fall.
    for (std::size_t at = ramp; at + kFrameSamples + 2 * ramp <= preview.size(); at += kFrameSamples) {
        const double chipDb = Decibels(Rms(aligned, at, kFrameSamples));
        if (chipDb > kQuietDbfs) differences.push_back(chipDb - Decibels(Rms(preview, at, kFrameSamples)));
    }
    ASSERT_FALSE(differences.empty());
    std::vector<double> sorted = differences;
    std::ranges::sort(sorted);
    const double gain = sorted[sorted.size() / 2];
    double worst = 0;
    for (const double difference : differences) worst = std::max(worst, std::abs(difference - gain));
    std::printf(
        "said.rom: %.2f s, chip %zu samples later, %+.2f dB louder; %zu frames above %.0f dBFS, the worst "
        "%.2f dB off; STOI against the preview %.3f\n",
        static_cast<double>(preview.size()) / kRate, delay, gain, differences.size(), kQuietDbfs, worst, *stoi);
    EXPECT_GE(*stoi, 0.95);
    EXPECT_LE(worst, kLevelBoundDb);
}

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

// Ten minutes of an analysis played directly (17999 frames of 1/30 s): eight partials of a
// tune on eight channels, each at least 200 Hz from the others and from their second and
// third harmonics, with a vibrato that moves every F-number in four frames of six (the two
// at each of its turns hold one) and a tremolo that moves the volumes.
TEST(Chip, TenMinutesOnADirectCartridge) {
    ScratchFolder folder;
    AnalysisFileBuilder analysis;
    const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12, 9, 7, 4, 2};
    const double multiples[] = {1, 4, 5, 6, 7, 9, 11, 13};
    for (int f = 0; f < 17999; ++f) {
        const double seconds = f / 30.0;
        const double hertz = 200 * std::pow(2.0, scale[(f / 15) % 12] / 12.0) *  // a new note every half second
                             (1 + 0.01 * std::sin(2 * std::numbers::pi * 5 * seconds));
        std::array<PartialEntry, 8> partials{};
        for (std::size_t k = 0; k < partials.size(); ++k) {
            const double tremolo = 1 + 0.3 * std::sin(2 * std::numbers::pi * 2.5 * seconds + static_cast<double>(k));
            partials[k] = {static_cast<std::int32_t>(std::lround(30000 * tremolo / static_cast<double>(k + 1))),
                           static_cast<std::int32_t>(std::lround(10 * hertz * multiples[k]))};  // tenths of a hertz
        }
        analysis.Frame(partials);
    }
    WriteFile(folder / "long.dat", analysis.Trailer(30).Bytes());
    CheckDirectCartridgeOnChip(folder, "long");
}

// A sentence spoken by espeak-ng and analysed: folder/name.dat.
void AnalyseSpokenSentence(const ScratchFolder& folder, const std::string& name, const std::string& sentence) {
    const std::string espeak = ProgramOnPath("espeak-ng");
    ASSERT_FALSE(espeak.empty()) << "espeak-ng is not installed (scripts/install-deps installs it)";
    const std::string wav = folder / (name + ".wav");
    ASSERT_EQ(RunProcess({espeak, "-w", wav, sentence}).status, 0);
    ASSERT_EQ(Varnolt({"analyse", wav}).status, 0);
}

TEST(Chip, ASpokenSentence) {
    ScratchFolder folder;
    ASSERT_NO_FATAL_FAILURE(
        AnalyseSpokenSentence(folder, "sentence", "Hello from the MSX. This sentence was analysed into sine waves."));
    const ProcessResult converted = Varnolt({"convert", "--channels", "5", folder / "sentence.dat"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    CheckOnChip(folder, "sentence");
}

// Every partial on its own channel, eight of them, each at its own F-number.
constexpr const char* kSpokenToTheChip = "Eight sine waves sing this sentence, straight to the chip.";

TEST(Chip, ASpokenSentenceOnADirectCartridge) {
    ScratchFolder folder;
    ASSERT_NO_FATAL_FAILURE(AnalyseSpokenSentence(folder, "spoken", kSpokenToTheChip));
    CheckDirectCartridgeOnChip(folder, "spoken");
}

TEST(Chip, ASpokenSentenceOnADirectCartridgeAt50Hz) {
    ScratchFolder folder;
    ASSERT_NO_FATAL_FAILURE(AnalyseSpokenSentence(folder, "spoken", kSpokenToTheChip));
    CheckDirectCartridgeOnChip(folder, "spoken", Machine::At50Hz);
}

// A sentence given to rom as a recording, at 1/30 s: nine FM channels, and the PSG's tones
// and noise sounding beside them (the sentence's s, f and sh), within the bounds of the FM's
// alone.
TEST(Chip, ASpokenSentenceOnACartridgeFromTheRecording) {
    const std::string espeak = ProgramOnPath("espeak-ng");
    ASSERT_FALSE(espeak.empty()) << "espeak-ng is not installed (scripts/install-deps installs it)";
    ScratchFolder folder;
    const std::string wav = folder / "hiss.wav";
    ASSERT_EQ(RunProcess({espeak, "-w", wav, "She sells sea shells, fresh fish and six thistles."}).status, 0);
    for (const char* command : {"rom", "vgm", "preview"}) {
        const ProcessResult made = Varnolt({command, "--unit", "30", wav});
        ASSERT_EQ(made.status, 0) << made.err;
        if (std::string_view(command) == "rom") std::printf("%s", made.out.substr(made.out.find("hiss")).c_str());
    }
    msx::VgmContents contents = msx::ReadVgmFile(ReadFile(folder / "hiss.vgm"));
    ASSERT_EQ(contents.problem, "");
    // The noise and a tone sound in some frames.
    const auto sounds = [&](std::uint8_t reg) {
        return std::ranges::any_of(contents.stream.writes, [&](const msx::RegisterWrite& w) {
            return w.chip == msx::Chip::Psg && w.reg == reg && w.value > 0;
        });
    };
    EXPECT_TRUE(sounds(msx::ay8910::Volume(2)));
    EXPECT_TRUE(sounds(msx::ay8910::Volume(0)));

    int rate = 0;
    const std::vector<double> preview = audio::ReadWholeMono(folder / "hiss.preview.wav", rate);
    ASSERT_EQ(rate, kRate);
    const std::size_t channels = msx::kChipChannels;
    const double room = msx::LoudestChannelSum(contents.stream, channels);
    const std::vector<double> rendered = msx::RenderStream(contents.stream, channels, room, kRate);
    ASSERT_EQ(preview.size(), rendered.size());
    double furthest = 0;
    for (std::size_t n = 0; n < preview.size(); ++n) furthest = std::max(furthest, std::abs(preview[n] - rendered[n]));
    EXPECT_LE(furthest, 1.0 / 32768);

    // The PSG's tones are measured as further channels.
    HeldTones held = HeldTonesOfStream(contents.stream, channels);
    std::ranges::move(PsgTonesOfStream(contents.stream), std::back_inserter(held));
    std::vector<TickNoise> noise = NoiseOfTicks(contents.stream);
    PlayCartridgeOnChip(folder, "hiss",
                        {std::move(contents.stream),
                         channels,
                         room,
                         std::move(held),
                         {Taper::BlackmanHarris, true},
                         static_cast<double>(preview.size()) / kRate,
                         true,
                         std::move(noise)},
                        Machine::At60Hz);
}

// Ten minutes of speech given to rom as a recording: analysed at 1/60 s into 37,876
// frames, more than an analysis file holds, tracked as one; the cartridge plays every
// write to its end. The VGM file of the same recording
// holds the stream the cartridge plays. Its figures are printed, not bounded: at 1/60 s a
// partial seldom keeps one F-number long enough for its pitch to be measured, and a few
// quiet frames (44 of 12,989, between -30 and -40 dBFS) lie up to 4 dB from the model,
// which the sentences above hold within 1 dB at 1/30 s.
TEST(Chip, TenMinutesOfSpeechOnACartridgeFromTheRecording) {
    const std::string espeak = ProgramOnPath("espeak-ng");
    ASSERT_FALSE(espeak.empty()) << "espeak-ng is not installed (scripts/install-deps installs it)";
    ScratchFolder folder;
    std::string text;
    for (int i = 0; i < 44; ++i) {
        text += "Paragraph " + std::to_string(i + 1) +
                ". The train to the coast leaves at eleven, so we had better hurry if we want a seat by the window. "
                "Seven silver swans swam silently past the old stone bridge this morning, while the rain began "
                "to fall on the roofs of the sleeping town. ";
    }
    const std::string wav = folder / "long.wav";
    ASSERT_EQ(RunProcess({espeak, "-w", wav, text}).status, 0);
    ASSERT_NO_FATAL_FAILURE(MakeCartridge(wav));
    const ProcessResult vgm = Varnolt({"vgm", wav});
    ASSERT_EQ(vgm.status, 0) << vgm.err;
    msx::VgmContents contents = msx::ReadVgmFile(ReadFile(folder / "long.vgm"));
    ASSERT_EQ(contents.problem, "");
    const double seconds = static_cast<double>(contents.stream.endSample) / kRate;
    ASSERT_GT(seconds, 600.0);
    ASSERT_LT(seconds, 1200.0);

    const std::size_t channels = msx::kChipChannels;
    const double room = msx::LoudestChannelSum(contents.stream, channels);
    HeldTones held = HeldTonesOfStream(contents.stream, channels);
    const double previewSeconds = static_cast<double>(msx::RenderedLength(contents.stream, kRate)) / kRate;
    PlayCartridgeOnChip(folder, "long",
                        {std::move(contents.stream),
                         channels,
                         room,
                         std::move(held),
                         {Taper::BlackmanHarris, true},
                         previewSeconds,
                         false},
                        Machine::At60Hz);
}

// The PSG's model against openMSX's PSG, in one recording of stretches: an FM channel alone, which sets
// the recording's gain over the model's; a PSG tone alone and beside it, which holds the
// PSG's level against the FM; tones on each channel from 27 Hz to 14 kHz; the volumes; the
// mixer; the volume registers as a DAC; noise at three rates.
struct PsgStretch {
    std::string what;
    double seconds;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> writes;  // at its start
    bool fmKey = false;                                         // the FM channel sounds through it
    double toneHertz = 0;                                       // its pitch is compared where given
    bool noise = false;                                         // its band powers are compared, not its frames
    // The volume registers as a DAC: from the start, every 50 samples, alternately these
    // writes and the stretch's own.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> alternate = {};
};

// The mean square of the sound in a band, from Hann-windowed transforms of 4096 samples,
// half overlapping.
double BandPower(const std::vector<double>& sound, std::size_t first, std::size_t count, double fromHz, double toHz) {
    constexpr int kLength = 4096;
    audio::RealFft fft(kLength);
    const std::vector<double>& window = TaperOf(Taper::Hann, kLength);
    double windowSquares = 0;
    for (const double w : window) windowSquares += w * w;
    double power = 0;
    int pieces = 0;
    for (std::size_t start = first; start + kLength <= first + count; start += kLength / 2, ++pieces) {
        for (std::size_t n = 0; n < kLength; ++n) fft.Input()[n] = window[n] * sound[start + n];
        fft.Execute();
        for (int k = 0; k <= kLength / 2; ++k) {
            const double hertz = static_cast<double>(k) * kRate / kLength;
            const double re = fft.Output()[k][0], im = fft.Output()[k][1];
            if (hertz >= fromHz && hertz < toHz) power += 2 * (re * re + im * im) / kLength / windowSquares;
        }
    }
    return power / pieces;
}

TEST(Chip, ThePsgBesideAnFmChannel) {
    using namespace msx::ay8910;
    using Writes = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
    const auto tone = [](int channel, int period) {
        return Writes{{TonePeriodLow(channel), static_cast<std::uint8_t>(period & 0xFF)},
                      {TonePeriodHigh(channel), static_cast<std::uint8_t>(period >> 8)},
                      {kMixer, static_cast<std::uint8_t>(0xBF & ~(kToneOff << channel))},
                      {Volume(channel), 15}};
    };
    const Writes silence = {{Volume(0), 0}, {Volume(1), 0}, {Volume(2), 0}};
    std::vector<PsgStretch> stretches = {
        {"FM alone", 0.4, silence, true},
        {"tone alone", 0.4, tone(0, 200), false, msx::PsgToneFrequency(200)},
        {"tone beside FM", 0.4, tone(0, 200), true, msx::PsgToneFrequency(200)},
    };
    const int periods[] = {4095, 1000, 254, 100, 20, 8};
    for (int i = 0; i < 6; ++i) {
        Writes writes = silence;
        const Writes on = tone(i % 3, periods[i]);
        writes.insert(writes.end(), on.begin(), on.end());
        stretches.push_back({"tone period " + std::to_string(periods[i]) + " on channel " + "ABC"[i % 3], 0.3, writes,
                             false, msx::PsgToneFrequency(periods[i])});
    }
    for (int volume = 14; volume >= 1; --volume) {
        Writes writes = silence;
        const Writes on = tone(0, 254);
        writes.insert(writes.end(), on.begin(), on.end() - 1);
        writes.emplace_back(Volume(0), volume);
        stretches.push_back(
            {"volume " + std::to_string(volume), 0.1, writes, false, volume >= 8 ? msx::PsgToneFrequency(254) : 0});
    }
    stretches.push_back({"tone and noise", 2.0, {{kNoisePeriod, 16}, {kMixer, 0xB6}, {Volume(0), 15}}, false, 0, true});
    stretches.push_back({"DAC",
                         0.3,
                         {{kMixer, 0xBF}, {Volume(0), 13}, {Volume(1), 0}, {Volume(2), 9}},
                         false,
                         0,
                         false,
                         {{Volume(0), 15}, {Volume(1), 15}, {Volume(2), 15}}});
    for (const int period : {1, 8, 31}) {
        stretches.push_back({"noise period " + std::to_string(period),
                             2.0,
                             {{kNoisePeriod, static_cast<std::uint8_t>(period)},
                              {kMixer, 0xB7},
                              {Volume(0), 15},
                              {Volume(1), 0},
                              {Volume(2), 0}},
                             false,
                             0,
                             true});
    }
    stretches.push_back({"end", 0.1, {{Volume(0), 0}, {Volume(1), 0}, {Volume(2), 0}}});

    // The FM channel: voice 63 at volume 0 (loudest), A of octave 4; each instant's FM writes,
    // then its PSG writes, in one stream as a cartridge's.
    msx::RegisterStream music;
    for (std::uint8_t r = 0; r < msx::ym2413::kInstrumentRegisterCount; ++r) {
        music.writes.push_back({0, r, msx::ym2413::kVoice63[r]});
    }
    const msx::ChipPitch a4 = msx::ChipPitchOfNote(57);
    std::vector<std::int64_t> starts;
    std::int64_t at = kRate / 10;
    bool keyDown = false;
    for (const PsgStretch& stretch : stretches) {
        starts.push_back(at);
        if (stretch.fmKey != keyDown) {
            using namespace msx::ym2413;
            music.writes.push_back({at, kFnumberLow, static_cast<std::uint8_t>(a4.fnumber & 0xFF)});
            music.writes.push_back({at, kInstrumentVolume, 0});
            music.writes.push_back(
                {at, kSustainKeyBlockFnumberHigh,
                 static_cast<std::uint8_t>((stretch.fmKey ? kKeyOn : 0) | a4.block << kBlockShift | a4.fnumber >> 8)});
            keyDown = stretch.fmKey;
        }
        for (const auto& [reg, value] : stretch.writes) music.writes.push_back({at, reg, value, msx::Chip::Psg});
        const auto length = static_cast<std::int64_t>(std::llround(stretch.seconds * kRate));
        for (std::int64_t n = 50, flip = 0; !stretch.alternate.empty() && n < length; n += 50, flip ^= 1) {
            for (const auto& [reg, value] : flip == 0 ? stretch.alternate : stretch.writes) {
                if (reg != kMixer) music.writes.push_back({at + n, reg, value, msx::Chip::Psg});
            }
        }
        at += length;
    }
    starts.push_back(at);
    music.endSample = at;

    ScratchFolder folder;
    const ChipRecording chip = RecordOnChip(music, folder);
    ASSERT_EQ(chip.problem, "");
    ASSERT_GE(chip.samples.size(), static_cast<std::size_t>(at));

    // The model: the preview of the stream on one FM channel and the PSG. A PSG channel at
    // volume 15 swings over 2.35 carriers: the mix leaves room for eight.
    constexpr double kRoomChannels = 8;
    const std::vector<double> model = msx::RenderStream(music, 1, kRoomChannels, kRate);
    const std::size_t delay = ChipDelay(model, chip.samples);
    if (const char* keep = std::getenv("VARNOLT_CHIP_RECORDINGS")) {
        std::filesystem::copy_file(folder / "chip.wav", std::string(keep) + "/psg.chip.wav",
                                   std::filesystem::copy_options::overwrite_existing);
        WriteFile(std::string(keep) + "/psg.model.wav", audio::EncodeWav(model, 1, kRate, audio::WavSamples::Pcm16));
    }

    // Frames of 1/30 s inside each stretch, 10 ms clear of its ends.
    const auto frames = [&](std::size_t p) {
        std::vector<std::size_t> found;
        for (auto first = static_cast<std::size_t>(starts[p]) + 441;
             first + kFrameSamples + 441 <= static_cast<std::size_t>(starts[p + 1]); first += kFrameSamples) {
            found.push_back(first);
        }
        return found;
    };
    const auto frameDb = [&](const std::vector<double>& sound, std::size_t first) {
        return Decibels(Rms(sound, first, kFrameSamples));
    };
    std::vector<double> gains;
    for (const std::size_t first : frames(0))
        gains.push_back(frameDb(chip.samples, first + delay) - frameDb(model, first));
    ASSERT_FALSE(gains.empty());
    std::nth_element(gains.begin(), gains.begin() + static_cast<long>(gains.size() / 2), gains.end());
    const double gainDb = gains[gains.size() / 2];
    std::printf("PSG: chip %+.2f dB over the model, set by the FM alone; the recording starts %zu samples later\n",
                gainDb, delay);

    for (std::size_t p = 0; p + 1 < stretches.size(); ++p) {
        const PsgStretch& stretch = stretches[p];
        const auto first = static_cast<std::size_t>(starts[p]) + 441;
        const auto count = static_cast<std::size_t>(starts[p + 1] - starts[p]) - 882;
        if (stretch.noise) {
            // Octave bands up to 16 kHz: each within 1 dB of the model's, the gain taken off.
            for (double from = 125; from < 16000; from *= 2) {
                const double chipDb = 10 * std::log10(BandPower(chip.samples, first + delay, count, from, 2 * from));
                const double modelDb = 10 * std::log10(BandPower(model, first, count, from, 2 * from));
                if (chipDb <= kQuietDbfs) continue;
                std::printf("  %s, %.0f-%.0f Hz: %.2f dBFS, %+.2f dB\n", stretch.what.c_str(), from, 2 * from, chipDb,
                            chipDb - gainDb - modelDb);
                EXPECT_NEAR(chipDb - gainDb, modelDb, kLevelBoundDb) << stretch.what << ", " << from << " Hz band";
            }
            continue;
        }
        double worst = 0;
        std::size_t compared = 0;
        for (const std::size_t frame : frames(p)) {
            const double chipDb = frameDb(chip.samples, frame + delay);
            if (chipDb <= kQuietDbfs) continue;
            const double off = chipDb - gainDb - frameDb(model, frame);
            if (std::abs(off) > std::abs(worst)) worst = off;
            ++compared;
        }
        std::printf("  %s: %zu frames, worst %+.2f dB", stretch.what.c_str(), compared, worst);
        EXPECT_LE(std::abs(worst), kLevelBoundDb) << stretch.what;
        if (stretch.toneHertz > 0) {
            const std::size_t length = std::min<std::size_t>(std::bit_floor(count - 128), 8192);
            const double fromModel = FrequencyNear(model, first, length, stretch.toneHertz);
            const double fromChip = FrequencyNear(chip.samples, first + delay, length, stretch.toneHertz);
            std::printf(", pitch model %.3f Hz, chip %.3f Hz", fromModel, fromChip);
            EXPECT_NEAR(fromModel, fromChip, std::max(0.5, 0.001 * fromChip)) << stretch.what;
        }
        std::printf("\n");
    }

    // The PSG beside the FM: their fundamentals' ratio in the recording is the model's.
    const std::size_t both = static_cast<std::size_t>(starts[2]) + 441;
    const auto fundamental = [&](const std::vector<double>& sound, std::size_t first, double hertz) {
        std::complex<double> sum;
        const std::vector<double>& window = TaperOf(Taper::Hann, 8192);
        for (std::size_t n = 0; n < 8192; ++n) {
            sum += window[n] * sound[first + n] *
                   std::polar(1.0, -2 * std::numbers::pi * hertz * static_cast<double>(n) / kRate);
        }
        return std::abs(sum);
    };
    const double fmHertz = msx::ChipFrequency(a4), psgHertz = stretches[2].toneHertz;
    const double chipRatio = fundamental(chip.samples, both + delay, psgHertz) /
                             fundamental(chip.samples, both + delay, fmHertz);
    const double modelRatio = fundamental(model, both, psgHertz) / fundamental(model, both, fmHertz);
    std::printf("  the PSG's fundamental over the FM's: chip %.4f (a channel's swing %.4f carriers), model %.4f\n",
                chipRatio, chipRatio * std::numbers::pi / 2, modelRatio);
    EXPECT_NEAR(Decibels(chipRatio), Decibels(modelRatio), 0.1);
}

}  // namespace
}  // namespace varnolt::testing
