#include "fmvoice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "ay8910.h"
#include "highpass.h"
#include "psg.h"
#include "ym2413.h"

namespace varnolt::msx {

namespace {

constexpr double kDecibelsPerStep = 3.0;
constexpr double kChipSampleRate = ym2413::kClock / 72.0;
using ym2413::kVoice63Multiple;

// The modulator's leak: phase modulation of this depth puts the second harmonic 25.4 dB
// under the fundamental, as measured.
constexpr double kModulationDepth = 0.107;
// A strike while the channel sounds damps it first, for 39.8 ms / (4 + rks) with rks the
// block / 2 (KSR is off): 1755 samples of 44.1 kHz divided by 4, 5, 6 or 7, as measured.
constexpr double kDampSeconds = 0.0398;
// A key let go: the carrier's release rate 15 takes it to silence in 1.4 ms.
constexpr double kReleaseSeconds = 0.0014;

// One channel's carrier: the cosine and sine of its phase, turned sample by sample (no
// trigonometry per sample: a 10-minute preview of five channels is 130 million samples),
// and its envelope, a factor under the volume's level that dies away geometrically, that
// is at so many dB per sample, down to the 48 dB where the chip's envelope ends.
class Carrier {
public:
    Carrier(int sampleRate, double scale) : rate_(sampleRate), scale_(scale) {}

    // A tie: the key stays down, pitch and volume change at once.
    void Continue(double frequency, double level) {
        SetFrequency(frequency);
        level_ = level;
    }

    // Key off and on again: from silence the note starts at once; while sounding it damps first.
    void Strike(double frequency, double level, int block) {
        SetFrequency(frequency);
        nextLevel_ = level;
        keyDown_ = true;
        if (Silent()) return Start();
        const double seconds = kDampSeconds / (4 + (block >> 1));
        dampLeft_ = std::max<std::int64_t>(1, std::llround(seconds * rate_));
        DieAwayOver(static_cast<double>(dampLeft_));
    }

    void Release() {
        keyDown_ = false;
        dampLeft_ = 0;
        DieAwayOver(kReleaseSeconds * rate_);
    }

    // Once for each stretch between register writes, as the phasor has always been
    // renormalised: where a stretch is cut into blocks changes no sample.
    void Renormalise() {
        // Rounding would slowly change the phasor's length; a note is short enough to keep it.
        const double length = std::hypot(cos_, sin_);
        cos_ /= length;
        sin_ /= length;
    }

    // Adds the next out.size() samples to out.
    void Render(std::span<double> out) {
        for (double& sample : out) {
            if (dampLeft_ > 0 && --dampLeft_ == 0) Start();
            if ((dampLeft_ > 0 || !keyDown_) && !Silent()) envelope_ *= decay_;
            if (!Silent()) {
                // sin(phase + depth sin(phase)), the modulation's cosine and sine by their
                // series: the depth is so small that three terms are exact to 1e-10.
                const double m = kModulationDepth * sin_;
                const double m2 = m * m;
                const double cosM = 1 - m2 / 2 + m2 * m2 / 24;
                const double sinM = m * (1 - m2 / 6 + m2 * m2 / 120);
                sample += scale_ * level_ * envelope_ * (sin_ * cosM + cos_ * sinM);
            }
            const double turnedCos = cos_ * stepCos_ - sin_ * stepSin_;
            sin_ = sin_ * stepCos_ + cos_ * stepSin_;
            cos_ = turnedCos;
        }
    }

private:
    bool Silent() const { return envelope_ <= kSilentEnvelope; }
    void Start() {
        cos_ = 1;
        sin_ = 0;
        envelope_ = 1;
        level_ = nextLevel_;
    }
    void SetFrequency(double frequency) {
        const double step = 2 * std::numbers::pi * frequency / rate_;
        stepCos_ = std::cos(step);
        stepSin_ = std::sin(step);
    }
    void DieAwayOver(double samples) { decay_ = std::pow(kSilentEnvelope, 1 / std::max(samples, 1.0)); }

    static constexpr double kSilentEnvelope = 0.0039810717055349725;  // 10^(-48/20)
    int rate_;
    double scale_;
    double cos_ = 1, sin_ = 0;
    double stepCos_ = 1, stepSin_ = 0;
    double level_ = 0;
    double nextLevel_ = 0;
    double envelope_ = kSilentEnvelope;
    double decay_ = 1;
    std::int64_t dampLeft_ = 0;
    bool keyDown_ = false;
};

// A channel's registers as written.
struct ChannelRegisters {
    int fnumber = 0;
    int block = 0;
    bool key = false;
    int volume = 0;  // attenuation in steps of 3 dB
};

}  // namespace

int VolumeRegister(int volume) { return (15 - std::clamp(volume, 0, 15)) >> 1; }

double RegisterAmplitude(int attenuation) { return std::pow(10.0, -kDecibelsPerStep * attenuation / 20.0); }

// For a depth this small the harmonic over the fundamental is half the depth.
double SecondHarmonicRatio() { return kModulationDepth / 2; }

std::vector<std::int64_t> TickBoundaries(const ChannelScore& score) {
    std::vector<std::int64_t> boundaries{0};
    double exact = 0;
    for (const ChannelEvent& event : score) {
        exact += event.ticks;
        // A hair of tolerance: 14400 / (L x T) in doubles may land a shade under a whole.
        boundaries.push_back(static_cast<std::int64_t>(std::floor(exact + 1e-9)));
    }
    return boundaries;
}

double NoteFrequency(int note) { return 440.0 * std::pow(2.0, (note - 57) / 12.0); }

ChipPitch ChipPitchOfNote(int note) {
    // MSX-MUSIC BASIC tunes A of octave 4 to 440 Hz (the default of _PITCH) in equal
    // temperament (the default of _TEMPER); the chip gets the nearest F-number.
    // MULT 2 doubles the F-number's frequency: octave o plays in block o - 1.
    static_assert(kVoice63Multiple == 2);
    ChipPitch pitch;
    pitch.block = std::clamp(note / 12 - 1, 0, ym2413::kHighestBlock);
    const double wanted = NoteFrequency(note) * (1 << 19) / (kChipSampleRate * kVoice63Multiple * (1 << pitch.block));
    pitch.fnumber = std::clamp(static_cast<int>(std::lround(wanted)), 0, ym2413::kHighestFnumber);
    return pitch;
}

std::optional<ChipPitch> ChipPitchOfFrequency(double hertz) {
    if (!(hertz > 0)) return std::nullopt;  // NaN too
    for (int block = 0; block <= ym2413::kHighestBlock; ++block) {
        const double wanted = hertz * (1 << 19) / (kChipSampleRate * kVoice63Multiple * (1 << block));
        const double fnumber = std::round(wanted);
        if (fnumber > ym2413::kHighestFnumber) continue;
        if (fnumber < 1) return std::nullopt;
        return ChipPitch{static_cast<int>(fnumber), block};
    }
    return std::nullopt;
}

double ChipFrequency(ChipPitch pitch) {
    return pitch.fnumber * kChipSampleRate * (1 << pitch.block) / (1 << 19) * kVoice63Multiple;
}

std::int64_t ScoreTicks(const std::vector<ChannelScore>& channels) {
    std::int64_t longest = 0;
    for (const ChannelScore& score : channels) longest = std::max(longest, TickBoundaries(score).back());
    return longest;
}

std::int64_t SoundingTicks(const std::vector<ChannelScore>& channels) {
    std::int64_t last = 0;
    for (const ChannelScore& score : channels) {
        const std::vector<std::int64_t> boundaries = TickBoundaries(score);
        for (std::size_t i = score.size(); i-- > 0;) {
            if (score[i].note >= 0) {
                last = std::max(last, boundaries[i + 1]);
                break;
            }
        }
    }
    return last;
}

bool HasPsgWrites(const RegisterStream& stream) {
    return std::ranges::any_of(stream.writes, [](const RegisterWrite& write) { return write.chip == Chip::Psg; });
}

namespace {

// The sample at the rate of an instant of the stream's clock.
std::int64_t SampleAt(std::int64_t streamSample, int sampleRate) {
    return static_cast<std::int64_t>(
        std::llround(static_cast<double>(streamSample) * sampleRate / static_cast<double>(kStreamRate)));
}

// The PSG's part of the mix. Its band-limiting makes it sound Psg::kLatencySamples after a
// write: it runs that far ahead of the carriers, each write applied at its own sample, so
// that it sounds with the FM written at the same instant.
class PsgPart {
public:
    PsgPart(const RegisterStream& stream, int sampleRate, double scale)
        : writes_(stream.writes), sampleRate_(sampleRate), psg_(sampleRate, scale) {
        std::vector<double> beforeTheMusic(Psg::kLatencySamples);
        Advance(beforeTheMusic);
    }

    // Adds the PSG's next samples to piece.
    void AddTo(std::span<double> piece) { Advance(piece); }

private:
    void Advance(std::span<double> out) {
        const std::int64_t start = done_;
        const std::int64_t end = done_ + static_cast<std::int64_t>(out.size());
        for (;;) {
            while (next_ < writes_.size() &&
                   (writes_[next_].chip != Chip::Psg || SampleAt(writes_[next_].sample, sampleRate_) <= done_)) {
                if (writes_[next_].chip == Chip::Psg) psg_.Write(writes_[next_].reg, writes_[next_].value);
                ++next_;
            }
            if (done_ >= end) return;
            const std::int64_t stop =
                next_ < writes_.size() ? std::min(end, SampleAt(writes_[next_].sample, sampleRate_)) : end;
            psg_.Render(out.subspan(static_cast<std::size_t>(done_ - start), static_cast<std::size_t>(stop - done_)));
            done_ = stop;
        }
    }

    const std::vector<RegisterWrite>& writes_;
    int sampleRate_;
    Psg psg_;
    std::size_t next_ = 0;   // the next write to look at
    std::int64_t done_ = 0;  // samples the PSG has made, on its own clock
};

}  // namespace

std::int64_t RenderedLength(const RegisterStream& stream, int sampleRate) {
    return std::max<std::int64_t>(0, SampleAt(stream.endSample, sampleRate));
}

double LoudestChannelSum(const RegisterStream& stream, std::size_t channelCount) {
    using namespace ym2413;
    std::vector<bool> keys(channelCount);
    std::vector<int> volumes(channelCount);
    std::array<double, ay8910::kChannels> psgLevels{};
    double loudest = 1.0;
    // Summed once all writes of an instant are in: a key let go as another strikes is no
    // overlap.
    for (std::size_t i = 0; i < stream.writes.size(); ++i) {
        const RegisterWrite& write = stream.writes[i];
        const auto base = static_cast<std::uint8_t>(write.reg & ~kChannelRegisterMask);
        const std::size_t k = write.chip == Chip::Fm ? write.reg & kChannelRegisterMask : channelCount;
        if (k < channelCount && base == kSustainKeyBlockFnumberHigh) keys[k] = (write.value & kKeyOn) != 0;
        if (k < channelCount && base == kInstrumentVolume) volumes[k] = write.value & kVolumeMask;
        if (write.chip == Chip::Psg && write.reg >= ay8910::kVolume &&
            write.reg < ay8910::kVolume + ay8910::kChannels) {
            psgLevels[write.reg - ay8910::kVolume] = PsgRegisterLevel(write.value);
        }
        if (i + 1 < stream.writes.size() && stream.writes[i + 1].sample == write.sample) continue;
        double sum = 0.0;
        for (std::size_t c = 0; c < channelCount; ++c) sum += keys[c] ? RegisterAmplitude(volumes[c]) : 0.0;
        for (const double level : psgLevels) sum += kPsgFullVolumeInCarriers * level;
        loudest = std::max(loudest, sum);
    }
    return loudest;
}

void RenderStreamInBlocks(const RegisterStream& stream, std::size_t channelCount, double roomChannels, int sampleRate,
                          const SampleSink& sink, const RenderProgressFunction& progress, std::size_t blockSamples) {
    const std::int64_t mixEnd = RenderedLength(stream, sampleRate);
    const auto releaseSamples = static_cast<std::int64_t>(std::ceil(kReleaseSeconds * sampleRate));
    const bool withPsg = HasPsgWrites(stream);
    const double scale = channelCount == 0 && !withPsg ? 0.0 : 1.0 / (kMixHeadroom * roomChannels);
    std::vector<Carrier> carriers(channelCount, Carrier(sampleRate, scale));
    std::optional<PsgPart> psg;
    if (withPsg) psg.emplace(stream, sampleRate, kPsgFullVolumeInCarriers * scale);
    std::vector<ChannelRegisters> registers(channelCount);
    // Each sample is the carriers' sum in channel order from 0.0, whatever the blocks.
    std::vector<double> block(std::min(std::max<std::size_t>(blockSamples, 1), static_cast<std::size_t>(mixEnd)));
    const auto blockLength = static_cast<std::int64_t>(block.size());
    std::int64_t blockStart = 0;  // the sample block[0] holds
    HighPass highPass(sampleRate);
    const auto handOver = [&](std::int64_t end) {
        const std::span<double> done(block.data(), static_cast<std::size_t>(end - blockStart));
        highPass.Finish(done);
        sink(done);
        std::fill(done.begin(), done.end(), 0.0);
        blockStart = end;
    };
    std::int64_t rendered = 0;
    const auto renderTo = [&](std::int64_t end) {
        end = std::clamp(end, rendered, mixEnd);
        for (Carrier& carrier : carriers) carrier.Renormalise();
        const bool advanced = end > rendered;
        while (rendered < end) {
            const std::int64_t pieceEnd = std::min(end, blockStart + blockLength);
            const std::span<double> piece(block.data() + (rendered - blockStart),
                                          static_cast<std::size_t>(pieceEnd - rendered));
            for (Carrier& carrier : carriers) carrier.Render(piece);
            if (psg) psg->AddTo(piece);
            rendered = pieceEnd;
            if (rendered == blockStart + blockLength) handOver(rendered);
        }
        if (progress && advanced) progress(rendered, mixEnd);
    };
    for (const RegisterWrite& write : stream.writes) {
        using namespace ym2413;
        const auto base = static_cast<std::uint8_t>(write.reg & ~kChannelRegisterMask);
        const std::size_t k = write.reg & kChannelRegisterMask;
        if (write.chip != Chip::Fm ||
            (base != kFnumberLow && base != kSustainKeyBlockFnumberHigh && base != kInstrumentVolume) ||
            k >= channelCount) {
            continue;
        }
        ChannelRegisters& channel = registers[k];
        const ChannelRegisters before = channel;
        if (base == kFnumberLow) channel.fnumber = (channel.fnumber & 0x100) | write.value;
        if (base == kSustainKeyBlockFnumberHigh) {
            channel.fnumber = (channel.fnumber & 0xFF) | (write.value & kFnumberHighBit) << 8;
            channel.block = write.value >> kBlockShift & kBlockMask;
            channel.key = (write.value & kKeyOn) != 0;
        }
        if (base == kInstrumentVolume) channel.volume = write.value & kVolumeMask;
        std::int64_t at = SampleAt(write.sample, sampleRate);
        // A key let go where the music ends is let go just before.
        if (before.key && !channel.key) at = std::min(at, mixEnd - releaseSamples);
        renderTo(at);
        Carrier& carrier = carriers[k];
        const double frequency = ChipFrequency({channel.fnumber, channel.block});
        const double level = RegisterAmplitude(channel.volume);
        if (channel.key && !before.key) {
            carrier.Strike(frequency, level, channel.block);
        } else if (!channel.key && before.key) {
            carrier.Release();
        } else {
            carrier.Continue(frequency, level);
        }
    }
    renderTo(mixEnd);
    if (rendered > blockStart) handOver(rendered);
}

std::vector<double> RenderStream(const RegisterStream& stream, std::size_t channelCount, double roomChannels,
                                 int sampleRate, const RenderProgressFunction& progress) {
    std::vector<double> sound;
    sound.reserve(static_cast<std::size_t>(RenderedLength(stream, sampleRate)));
    RenderStreamInBlocks(
        stream, channelCount, roomChannels, sampleRate,
        [&](std::span<const double> block) { sound.insert(sound.end(), block.begin(), block.end()); }, progress);
    return sound;
}

}  // namespace varnolt::msx
