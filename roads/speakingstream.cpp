#include "speakingstream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ay8910.h"
#include "fmvoice.h"
#include "partialframes.h"
#include "psg.h"

namespace varnolt::roads {

namespace {

namespace ay = msx::ay8910;
using audio::BandPowers;
using audio::kBandEdgesHertz;

constexpr double kPercent = 100.0;
constexpr int kHighestTonePeriod = 0xFFF;
constexpr int kNoisePeriods = ay::kNoisePeriodMask + 1;
constexpr std::uint8_t kNoiseChannel = 2;
// Tones on A and B, noise on C; the port bits as an MSX needs them.
constexpr std::uint8_t kSpeakingMixer = ay::kMixerOfTheMsx | ay::kToneOff << kNoiseChannel | ay::kNoiseOff << 0 |
                                        ay::kNoiseOff << 1;
// The noise is fitted as though it were this much louder than it is, so it plays quieter
// than the match of the band powers: the measured clearer choice (6 dB).
constexpr double kNoiseFitPowerGain = 4.0;
// A band whose spectrum is this flat (LastBandFlatness) is taken to be noise whole: white
// noise measures 0.57; a played instrument's harmonics under 0.01, speech 0.03 to 0.5. Less
// flat, the part of its power the partials leave is fitted in proportion: a harmonic
// sound's bins between its partials stay empty.
constexpr double kNoiseFlatness = 0.5;
// The PSG's square tones add odd harmonics: they play only in frames whose 1.5-4 kHz band
// is at least this flat (breath and noise, as speech has), not against an instrument's
// clean harmonics, where those would stand out.
constexpr double kToneFlatness = 0.01;
constexpr std::size_t kToneFlatnessBand = 1;
// Band powers this far under the loudest partial's at volume 100 (about 70 dB) count as
// silence in the fit.
constexpr double kFitFloorPower = 1e-7;

// The share of the noise's power in each band, for each period: a random square wave that
// changes at the noise's rate has the power density of a held sample, sinc^2, which falls
// to nothing at the rate and its multiples. Up to the recording's Nyquist frequency.
std::array<BandPowers, kNoisePeriods> NoiseBandShares(int sampleRate) {
    constexpr int kSteps = 400;
    std::array<double, kBandEdgesHertz.size() + 2> edges{};
    std::ranges::copy(kBandEdgesHertz, edges.begin() + 1);
    edges.back() = std::max(sampleRate / 2.0, kBandEdgesHertz.back());
    std::array<BandPowers, kNoisePeriods> shares{};
    for (int period = 1; period < kNoisePeriods; ++period) {
        const double rate = msx::PsgNoiseRate(period);
        for (std::size_t b = 0; b + 1 < edges.size(); ++b) {
            const double step = (edges[b + 1] - edges[b]) / kSteps;
            double sum = 0.0;
            for (int i = 0; i < kSteps; ++i) {
                const double x = std::numbers::pi * (edges[b] + (i + 0.5) * step) / rate;
                const double sinc = std::sin(x) / x;
                sum += 2.0 / rate * sinc * sinc * step;
            }
            shares[static_cast<std::size_t>(period)][b] = sum;
        }
    }
    return shares;
}

// The PSG volume whose tone's fundamental comes nearest to amplitude (in carriers), 0 for one
// more than half a step under volume 1's.
int ToneVolume(double amplitude) {
    if (!(amplitude > 0)) return 0;
    const double steps = 2.0 * std::log2(msx::kPsgToneFundamentalInCarriers / amplitude);  // 3 dB steps down from 15
    const long volume = ay::kVolumeMask - std::lround(steps);
    return static_cast<int>(std::clamp(volume, 0L, static_cast<long>(ay::kVolumeMask)));
}

std::optional<int> TonePeriod(double hertz) {
    if (!(hertz > 0)) return std::nullopt;
    const long period = std::lround(ay::kClock / 16.0 / hertz);
    if (period < 1 || period > kHighestTonePeriod) return std::nullopt;
    return static_cast<int>(period);
}

// The amplitude an FM channel plays a partial of amplitude (in carriers) at: the volume
// register's step, 0 where it is keyed off.
double FmAmplitude(const audio::Partial& partial, double carriers) {
    const double amplitude = partial.amplitude * carriers;
    if (!(amplitude > 0) || !msx::ChipPitchOfFrequency(partial.frequency)) return 0.0;
    const int attenuation = msx::AttenuationOfDecibels(-20.0 * std::log10(amplitude));
    return attenuation < 0 ? 0.0 : msx::RegisterAmplitude(attenuation);
}

// Writes the PSG's registers, each the first time and then only when its value changes.
class PsgWriter {
public:
    void Set(std::int64_t sample, std::uint8_t reg, int value) {
        int& held = held_[reg];
        if (held == value) return;
        held = value;
        writes_.push_back({sample, reg, static_cast<std::uint8_t>(value), msx::Chip::Psg});
    }
    std::vector<msx::RegisterWrite> Finish(std::int64_t endSample) {
        for (int c = 0; c < ay::kChannels; ++c)
            if (held_[ay::Volume(c)] > 0) Set(endSample, ay::Volume(c), 0);
        return std::move(writes_);
    }

private:
    std::array<int, ay::kSoundRegisterCount> held_ = [] {
        std::array<int, ay::kSoundRegisterCount> all{};
        all.fill(-1);
        return all;
    }();
    std::vector<msx::RegisterWrite> writes_;
};

// The noise's period and volume whose power, with the partials', comes nearest to the
// power wanted in every band (squared differences of the logarithms); volume 0 for none.
std::pair<int, int> FittedNoise(const BandPowers& partials, const BandPowers& wanted,
                                const std::array<BandPowers, kNoisePeriods>& shares, double floor) {
    double best = 0.0;
    for (std::size_t b = 0; b < partials.size(); ++b) {
        const double d = std::log((partials[b] + floor) / (wanted[b] + floor));
        best += d * d;
    }
    std::pair<int, int> chosen{1, 0};
    for (int volume = 1; volume <= ay::kVolumeMask; ++volume) {
        const double swing = msx::PsgVolumeLevel(volume) * msx::kPsgFullVolumeInCarriers;
        // A random square swinging between 0 and swing: its variance is a quarter of swing squared.
        const double power = swing * swing / 4.0 * kNoiseFitPowerGain;
        for (int period = 1; period < kNoisePeriods; ++period) {
            double cost = 0.0;
            for (std::size_t b = 0; b < partials.size(); ++b) {
                const double noise = shares[static_cast<std::size_t>(period)][b] * power;
                const double d = std::log((partials[b] + noise + floor) / (wanted[b] + floor));
                cost += d * d;
            }
            if (cost < best) best = cost, chosen = {period, volume};
        }
    }
    return chosen;
}

}  // namespace

Outcome StreamOfRecordingFrames(const audio::RecordingFrames& frames, const ConversionOptions& options,
                                RecordingVoices voices, msx::AnalysisStream& made) {
    if (options.channelCount < 1 || options.channelCount > kRecordingChannels)
        throw std::invalid_argument("a recording plays on 1 to 9 FM channels");
    if (frames.bands.size() != frames.partials.size() || frames.flatness.size() != frames.partials.size() ||
        frames.sampleRate <= 0)
        throw std::invalid_argument("every frame's bands and flatness, and the recording's rate");
    const Analysis analysis = audio::AnalysisOfPartialFrames(frames.partials, frames.framesPerSecond);
    // The levels are normalised to the analysis' loudest level field: carriers at
    // attenuation 0 are amplitudes of that much.
    std::int32_t loudestField = 0;
    for (const FrameRecord& frame : analysis.frames)
        for (const PartialEntry& partial : frame.partials) loudestField = std::max(loudestField, partial.level);
    const bool partials = loudestField > 0;  // else nothing rises above the analyser's floor
    loudestField = std::max(loudestField, 1);
    const double carriersPerAmplitude = audio::kLevelPerAmplitude / loudestField;
    const auto partialAt = [&](std::size_t f, int p) {
        const std::vector<audio::Partial>& frame = frames.partials[f];
        return static_cast<std::size_t>(p) < frame.size() ? frame[static_cast<std::size_t>(p)] : audio::Partial{};
    };

    const int tracked = std::min(options.channelCount, msx::kMostAnalysisChannels);
    std::vector<std::vector<msx::FrameTone>> further(static_cast<std::size_t>(options.channelCount - tracked));
    for (std::size_t i = 0; i < further.size(); ++i) {
        further[i].resize(frames.partials.size());
        for (std::size_t f = 0; f < frames.partials.size(); ++f) {
            const audio::Partial partial = partialAt(f, tracked + static_cast<int>(i));
            further[i][f] = {partial.amplitude * carriersPerAmplitude, partial.frequency};
        }
    }
    ConversionOptions fm = options;
    fm.channelCount = tracked;
    if (const Outcome outcome = msx::StreamOfAnalysis(analysis, fm, made, further); !outcome.Succeeded())
        return outcome;
    if (voices == RecordingVoices::FmOnly) return {OutcomeKind::Done};

    // Powers in carriers squared, the volume applied: the partials' as the channels play
    // them, and the recording's.
    const double volume = options.volumePercent / kPercent;
    const double carriers = carriersPerAmplitude * volume;
    const double floor = kFitFloorPower * volume * volume;
    const std::int64_t samplesPerFrame = std::int64_t{msx::kSamplesPerTick} *
                                         (msx::kTicksPerSecond / made.framesPerSecond);
    const std::array<BandPowers, kNoisePeriods> shares = NoiseBandShares(frames.sampleRate);
    PsgWriter psg;
    psg.Set(0, ay::kMixer, kSpeakingMixer);
    for (std::size_t f = 0; f < frames.partials.size(); ++f) {
        const std::int64_t sample = static_cast<std::int64_t>(f) * samplesPerFrame;
        const BandPowers& flatness = frames.flatness[f];
        const bool tones = flatness[kToneFlatnessBand] >= kToneFlatness;
        BandPowers played{};
        for (int p = 0; p < options.channelCount; ++p) {
            const audio::Partial partial = partialAt(f, p);
            const double amplitude = FmAmplitude(partial, carriers);
            played[audio::BandOf(partial.frequency)] += amplitude * amplitude / 2.0;
        }
        bool sounds = false;
        for (int c = 0; c < kPsgToneChannels; ++c) {
            const audio::Partial partial = partialAt(f, options.channelCount + c);
            const std::optional<int> period = TonePeriod(partial.frequency);
            const int toneVolume = tones && period ? ToneVolume(partial.amplitude * carriers) : 0;
            if (toneVolume > 0) {
                psg.Set(sample, ay::TonePeriodLow(c), *period & 0xFF);
                psg.Set(sample, ay::TonePeriodHigh(c), *period >> 8);
            }
            psg.Set(sample, ay::Volume(c), toneVolume);
            sounds = sounds || toneVolume > 0;
            const double amplitude = msx::PsgVolumeLevel(toneVolume) * msx::kPsgToneFundamentalInCarriers;
            played[audio::BandOf(partial.frequency)] += amplitude * amplitude / 2.0;
        }
        BandPowers wanted{};
        for (std::size_t b = 0; b < wanted.size(); ++b) {
            const double left = std::max(0.0, frames.bands[f][b] * carriers * carriers - played[b]);
            wanted[b] = played[b] + std::min(1.0, flatness[b] / kNoiseFlatness) * left;
        }
        const auto [period, noiseVolume] = partials ? FittedNoise(played, wanted, shares, floor) : std::pair{1, 0};
        if (noiseVolume > 0) psg.Set(sample, ay::kNoisePeriod, period);
        psg.Set(sample, ay::Volume(kNoiseChannel), noiseVolume);
        if (sounds || noiseVolume > 0)
            made.soundingEndSample = std::max(made.soundingEndSample, sample + samplesPerFrame);
    }
    const std::vector<msx::RegisterWrite> psgWrites = psg.Finish(made.stream.endSample);
    // The FM's writes of an instant before the PSG's.
    std::vector<msx::RegisterWrite> both;
    both.reserve(made.stream.writes.size() + psgWrites.size());
    std::ranges::merge(made.stream.writes, psgWrites, std::back_inserter(both),
                       [](const msx::RegisterWrite& a, const msx::RegisterWrite& b) { return a.sample < b.sample; });
    made.stream.writes = std::move(both);
    made.psg = true;
    return {OutcomeKind::Done};
}

}  // namespace varnolt::roads
