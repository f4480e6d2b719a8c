// What MSX-MUSIC's YM2413 makes of register writes for the converter's voice 63, as
// measured on openMSX's YM2413 (the core modelled from the die). The voice's modulator is
// fully attenuated yet not silent: the carrier is a sine with a second harmonic 25.4 dB down
// (and a third 56 dB down). It starts at once from silence and holds its level while the
// key is down; struck again while it sounds, it first dies away (the chip's damp phase)
// and then starts anew; let go, it is gone in 1.4 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace varnolt::msx {

inline constexpr int kTicksPerSecond = 60;
// Writes to the chip are timed in samples of 44.1 kHz, VGM's clock: a tick of 1/60 s is 735.
inline constexpr int kStreamRate = 44100;
inline constexpr int kSamplesPerTick = kStreamRate / kTicksPerSecond;

// The chip a write is for: MSX-MUSIC's YM2413, or the MSX's own PSG (ay8910.h).
enum class Chip : std::uint8_t { Fm, Psg };

struct RegisterWrite {
    std::int64_t sample = 0;  // when, from the start of the music
    std::uint8_t reg = 0;
    std::uint8_t value = 0;
    Chip chip = Chip::Fm;
    bool operator==(const RegisterWrite&) const = default;
};

struct RegisterStream {
    std::vector<RegisterWrite> writes;  // in time order; writes of one instant in the order made
    std::int64_t endSample = 0;         // where the music ends: the last channel's last tick
};

// Whether any write is the PSG's.
bool HasPsgWrites(const RegisterStream& stream);

// One note or rest of a channel, in the order played.
struct ChannelEvent {
    double ticks = 0;   // length in 1/60 s, before rounding to whole ticks
    int note = -1;      // semitone number, octave x 12 + semitone (57: A of octave 4); -1 rests
    int volume = 8;     // 0 .. 15
    bool tied = false;  // '&': the next note continues this tone instead of striking anew
};
using ChannelScore = std::vector<ChannelEvent>;

// Frequency of a semitone number in equal temperament, A of octave 4 at 440 Hz.
double NoteFrequency(int note);

// How the chip is told a semitone: an F-number and a block. Voice 63 doubles the
// F-number's frequency (MULT 2 on both operators), so octave o plays in block o - 1.
struct ChipPitch {
    int fnumber = 0;  // 0 .. 511
    int block = 0;    // 0 .. 7
};
ChipPitch ChipPitchOfNote(int note);
// Any frequency as the chip is told it: the lowest block whose nearest F-number fits in 9
// bits (the finest steps), and that F-number. Nothing for what no pitch but silence comes
// near: 0 Hz and below, under half of F-number 1 in block 0, over F-number 511 in block 7.
std::optional<ChipPitch> ChipPitchOfFrequency(double hertz);
// The frequency the chip makes of it: F-number x (clock / 72) x 2^block / 2^19 x MULT.
double ChipFrequency(ChipPitch pitch);

// The volume register's attenuation, in steps of 3 dB, for PLAY's volume 0 .. 15: two
// volumes a step.
int VolumeRegister(int volume);
// The amplitude of a carrier at that attenuation, 1 for none.
double RegisterAmplitude(int attenuation);
// The second harmonic's amplitude over the fundamental's (25.4 dB down): the modulator's
// leak, a phase modulation of depth 0.107, of which the harmonic is half.
double SecondHarmonicRatio();

// Whole ticks from the start at which each event begins, and the end of the last: an
// event lasts until the whole tick its end falls in, rounding errors carried over.
std::vector<std::int64_t> TickBoundaries(const ChannelScore& score);

// Whole ticks until the last channel has played its last event.
std::int64_t ScoreTicks(const std::vector<ChannelScore>& channels);
// Whole ticks until the last note of any channel ends: less than ScoreTicks where the
// score ends on rests.
std::int64_t SoundingTicks(const std::vector<ChannelScore>& channels);

// Each channel's fundamental is at most 1 / (kMixHeadroom x roomChannels) of full scale,
// where roomChannels is how many channels at full volume the mix leaves room for: the
// harmonic and the high-pass add a little to the peak, and the sum must not clip (what
// still would is held at full scale).
inline constexpr double kMixHeadroom = 1.1;

// The most the keys down of channels 0 .. channelCount - 1 add up to at any instant of the
// stream, in channels at full volume (RegisterAmplitude of each one's volume), with the
// PSG's channels at their volumes (kPsgFullVolumeInCarriers each at 15), at least 1:
// the room a stream known whole needs, where a program's preview leaves room for every
// channel at full volume, as PLAY may play them.
double LoudestChannelSum(const RegisterStream& stream, std::size_t channelCount);

// The chip playing a stream, mixed, from its start to its end. Registers 0x10-0x38 of
// channels 0 .. channelCount - 1 are played (the instrument registers are taken to be voice
// 63's, the one voice modelled): pitch, volume, key on and off change at once, as on the
// chip; the keys let go at the very end are let go just before it, so that the sound does
// not stop dead. The PSG's writes are played by its model (Psg, psg.h), a channel at full
// volume kPsgFullVolumeInCarriers carriers, sounding with the FM written at the same instant.
// progress, when given, sees the samples rendered so far, of all, now and then.
using RenderProgressFunction = std::function<void(std::int64_t done, std::int64_t total)>;
std::vector<double> RenderStream(const RegisterStream& stream, std::size_t channelCount, double roomChannels,
                                 int sampleRate, const RenderProgressFunction& progress = nullptr);

// How many samples RenderStream makes of the stream at the rate.
std::int64_t RenderedLength(const RegisterStream& stream, int sampleRate);

// The same samples, finished (high-passed and held to full scale), handed to sink in order
// from the start, in blocks of blockSamples (the last may be shorter): a long sound is never
// in memory whole. The samples are the same whatever the blocks.
inline constexpr std::size_t kRenderBlockSamples = std::size_t{1} << 16;
using SampleSink = std::function<void(std::span<const double> block)>;
void RenderStreamInBlocks(const RegisterStream& stream, std::size_t channelCount, double roomChannels, int sampleRate,
                          const SampleSink& sink, const RenderProgressFunction& progress = nullptr,
                          std::size_t blockSamples = kRenderBlockSamples);

}  // namespace varnolt::msx
