// The MSX's PSG as openMSX plays it (measured from its recordings): three square-wave tones
// and one noise, gated per channel by the mixer, at sixteen volumes 3 dB apart. A channel
// swings between 0 and its volume's level, so its output holds a constant, which the output's
// high-pass (HighPass) takes off as it does the chip's; with tone and noise both off a
// channel holds its level, which makes the volume registers a DAC.
// The envelope is not played: a channel whose volume register hands it to the envelope
// (bit 4) is silent.
#pragma once

#include <array>
#include <cstdint>
#include <numbers>
#include <span>

#include "ay8910.h"

namespace varnolt::msx {

// A channel at volume 15 against one FM carrier at attenuation 0, as openMSX's MSX2+ machines
// mix them: the PSG channel swings over 2.35 times the carrier's amplitude (its fundamental
// 1.50 times), so the PSG sits 7.4 dB over the FM in these units.
inline constexpr double kPsgFullVolumeInCarriers = 2.35;
// The fundamental of a tone at volume 15, in carriers: a square wave has 2/pi of its swing.
inline constexpr double kPsgToneFundamentalInCarriers = kPsgFullVolumeInCarriers * 2.0 / std::numbers::pi;

// Level i of the sixteen: 2^(-(15 - i) / 2), 1 at 15; 0 is silent.
double PsgVolumeLevel(int volume);
// The level a volume register gives its channel: 0 where it hands it to the envelope.
double PsgRegisterLevel(std::uint8_t volumeRegister);
// The tone of a period: clock / 16 / period, period 0 as 1.
double PsgToneFrequency(int period);
// How often the noise changes: clock / 16 / period, period 0 as 1.
double PsgNoiseRate(int period);

class Psg {
public:
    // The output is band-limited by a windowed-sinc step for each change of the chip's
    // output, centred this many samples later: the sound lags the writes by this much.
    static constexpr int kLatencySamples = 24;

    // scale: the output of a channel at volume 15 (it swings between 0 and scale).
    Psg(int sampleRate, double scale);

    // Registers 0-13 as the chip takes them; others are ignored. A write takes effect at
    // atFraction (0 to 1) of the next sample rendered: a volume or the mixer there, the
    // periods from the chip's next step.
    void Write(std::uint8_t reg, std::uint8_t value, double atFraction = 0.0);

    // Adds the next addInto.size() samples to addInto; how they are cut into calls changes
    // none of them.
    void Render(std::span<double> addInto);

private:
    void Tick();
    double MixedLevel() const;
    void AddStep(double height, double atFraction);

    double scale_;
    double tickSamples_;     // one tick of clock / 8, in output samples
    double nextTick_ = 0.0;  // where the next tick falls in the sample being rendered, from 0 to 1
    std::array<std::uint8_t, ay8910::kSoundRegisterCount> registers_{};
    std::array<int, ay8910::kChannels> toneCount_{};
    std::array<bool, ay8910::kChannels> toneHigh_{};
    int noiseCount_ = 0;
    // The noise's last 17 bits, the newest in bit 0. Every state but 0 lies on its one cycle:
    // this one, 1000 steps on from 1, is past the run of zeros that follows 1, as a PSG
    // running since power-on would be.
    std::uint32_t noiseShift_ = 0x7DC3;
    double level_ = 0.0;                                     // the chip's output now, in channels at volume 15
    double heard_ = 0.0;                                     // the band-limited output of the sample being rendered
    std::array<double, 2 * kLatencySamples + 2> pending_{};  // the steps' changes to come, a ring from now_
    std::size_t now_ = 0;                                    // the current sample's place in pending_
};

}  // namespace varnolt::msx
