#include "psg.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "ay8910.h"

namespace varnolt::msx {

namespace {

using namespace ay8910;

// The chip's counters step at clock / 8: a tone flips every period steps, the noise
// changes every 2 x period.
constexpr double kTickRate = kClock / 8;

// The band-limited step: the integral of a Kaiser-windowed sinc spanning kStepSamples,
// cut off at 0.43 of the output rate. Flat to within 0.1 dB up to 0.37 of the rate (16 kHz
// of 44.1 kHz, where openMSX is 0.5 dB down), -6 dB at 0.43, -80 dB from Nyquist on, so
// that a high tone's harmonics do not fold back into the band.
constexpr int kStepSamples = 2 * Psg::kLatencySamples;
constexpr int kStepPhases = 64;  // table points per sample, linearly interpolated
constexpr double kCutoff = 0.43;
constexpr double kKaiserBeta = 9.0;

// The step's values at kStepPhases points a sample from 0 to kStepSamples, then 1s.
const std::vector<double>& StepTable() {
    static const std::vector<double> table = [] {
        constexpr int kPoints = kStepSamples * kStepPhases;
        constexpr int kSubsteps = 8;  // of the trapezoid integration between two points
        const auto impulse = [](double t) {
            const double x = t - kStepSamples / 2.0;
            const double sinc =
                x == 0 ? 1.0 : std::sin(2 * std::numbers::pi * kCutoff * x) / (2 * std::numbers::pi * kCutoff * x);
            const double r = 2 * x / kStepSamples;
            return sinc * std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r)));
        };
        std::vector<double> step((kStepSamples + 1) * kStepPhases + 2, 1.0);
        double sum = 0;
        step[0] = 0;
        const double dt = 1.0 / (kStepPhases * kSubsteps);
        for (int i = 0; i < kPoints * kSubsteps; ++i) {
            sum += (impulse(i * dt) + impulse((i + 1) * dt)) * dt / 2;
            if ((i + 1) % kSubsteps == 0) step[static_cast<std::size_t>((i + 1) / kSubsteps)] = sum;
        }
        for (int i = 0; i <= kPoints; ++i) step[static_cast<std::size_t>(i)] /= sum;
        return step;
    }();
    return table;
}

// The sixteen volumes' levels, made once: the mix looks one up at every step of the chip.
const std::array<double, 16>& VolumeLevels() {
    static const std::array<double, 16> levels = [] {
        std::array<double, 16> made{};
        for (std::size_t v = 1; v < made.size(); ++v) made[v] = std::pow(2.0, -(15.0 - static_cast<double>(v)) / 2);
        return made;
    }();
    return levels;
}

int TonePeriodOf(const std::array<std::uint8_t, kSoundRegisterCount>& registers, int channel) {
    return std::max(
        1, (registers[TonePeriodHigh(channel)] & kTonePeriodHighMask) << 8 | registers[TonePeriodLow(channel)]);
}

int NoisePeriodOf(const std::array<std::uint8_t, kSoundRegisterCount>& registers) {
    return std::max(1, registers[kNoisePeriod] & kNoisePeriodMask);
}

}  // namespace

double PsgVolumeLevel(int volume) { return VolumeLevels()[static_cast<std::size_t>(std::clamp(volume, 0, 15))]; }

double PsgRegisterLevel(std::uint8_t volumeRegister) {
    return (volumeRegister & kEnvelopeOn) != 0 ? 0.0 : VolumeLevels()[volumeRegister & kVolumeMask];
}

double PsgToneFrequency(int period) { return kClock / 16 / std::max(1, period); }

double PsgNoiseRate(int period) { return kClock / 16 / std::max(1, period); }

Psg::Psg(int sampleRate, double scale) : scale_(scale), tickSamples_(sampleRate / kTickRate) {
    StepTable();  // made now rather than in the first Render
}

void Psg::Write(std::uint8_t reg, std::uint8_t value, double atFraction) {
    if (reg >= kSoundRegisterCount) return;
    registers_[reg] = value;
    // A volume or the mixer changes the output at once; the periods from the next step.
    const double level = MixedLevel();
    if (level != level_) AddStep(level - level_, atFraction);
    level_ = level;
}

void Psg::Render(std::span<double> addInto) {
    for (double& sample : addInto) {
        heard_ += pending_[now_];
        pending_[now_] = 0;
        sample += scale_ * heard_;
        for (; nextTick_ < 1.0; nextTick_ += tickSamples_) {
            Tick();
            const double level = MixedLevel();
            if (level != level_) AddStep(level - level_, nextTick_);
            level_ = level;
        }
        nextTick_ -= 1.0;
        now_ = now_ + 1 == pending_.size() ? 0 : now_ + 1;
    }
}

void Psg::Tick() {
    for (int c = 0; c < kChannels; ++c) {
        if (++toneCount_[c] >= TonePeriodOf(registers_, c)) {
            toneCount_[c] = 0;
            toneHigh_[c] = !toneHigh_[c];
        }
    }
    if (++noiseCount_ >= 2 * NoisePeriodOf(registers_)) {
        noiseCount_ = 0;
        // Each new bit is the one 14 before it XOR the one 17 before, as openMSX's noise
        // was measured to be: a 17-bit register of period 131071.
        const std::uint32_t bit = ((noiseShift_ >> 13) ^ (noiseShift_ >> 16)) & 1;
        noiseShift_ = ((noiseShift_ << 1) | bit) & 0x1FFFF;
    }
}

double Psg::MixedLevel() const {
    const bool noiseHigh = (noiseShift_ & 1) != 0;
    const std::uint8_t mixer = registers_[kMixer];
    double level = 0;
    for (int c = 0; c < kChannels; ++c) {
        // Tone and noise both gate the channel: it sounds where each is high or turned off.
        const bool tone = toneHigh_[c] || (mixer & (kToneOff << c)) != 0;
        const bool noise = noiseHigh || (mixer & (kNoiseOff << c)) != 0;
        if (tone && noise) level += PsgRegisterLevel(registers_[Volume(c)]);
    }
    return level;
}

void Psg::AddStep(double height, double atFraction) {
    // The step at atFraction of the current sample reaches sample now_ + j with its value
    // at j - atFraction; the ring holds each sample's change from the one before.
    const std::vector<double>& step = StepTable();
    const double first = (1.0 - atFraction) * kStepPhases;
    const auto base = static_cast<std::size_t>(first);
    const double weight = first - static_cast<double>(base);
    double before = 0;
    std::size_t place = now_;
    for (std::size_t j = 1; j <= kStepSamples + 1; ++j) {
        const std::size_t i = (j - 1) * kStepPhases + base;
        const double value = step[i] + (step[i + 1] - step[i]) * weight;
        place = place + 1 == pending_.size() ? 0 : place + 1;
        pending_[place] += height * (value - before);
        before = value;
    }
}

}  // namespace varnolt::msx
