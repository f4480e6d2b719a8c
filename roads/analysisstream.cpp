/*
 * Turns an analysis into a timed list of chip register writes. StreamOfAnalysis reads the file and
 * normalises and tracks its partials with pool memory. For each frame it turns every channel's
 * level and frequency, and each further channel's FrameTone, into a chip pitch and attenuation.
 * DirectStreamMaker writes a register only when its value changes, and Finish keys every channel
 * off so the stream ends silent.
 */
#include "analysisstream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "worktables.h"
#include "ym2413.h"

namespace varnolt::msx {

namespace {

using namespace ym2413;

constexpr double kDecibelsPerStep = 3.0;
constexpr double kPercent = 100.0;

// What a channel is told in a frame; attenuation -1 is silence.
struct ChannelState {
    ChipPitch pitch;
    int attenuation = -1;
};

// The level is scaled by the volume percentage and measured in decibels below kFullScaleLevel.
// Half of full scale is 20·log10(2) ≈ 6.02 dB, which rounds to step 2. A zero, negative or NaN
// amount, or a frequency with no chip pitch, gives silence.
ChannelState StateOf(double level, double hertz, int volumePercent) {
    const double amount = level * volumePercent / kPercent;
    if (!(amount > 0)) return {};
    const std::optional<ChipPitch> pitch = ChipPitchOfFrequency(hertz);
    if (!pitch) return {};
    return {*pitch, AttenuationOfDecibels(20.0 * std::log10(kFullScaleLevel / amount))};
}

class DirectStreamMaker {
public:
    // Every register starts unwritten (-1), so a channel's first sounding frame writes all three.
    // The instrument registers get kVoice63 at sample 0, ahead of any channel write.
    explicit DirectStreamMaker(int channelCount) : held_(static_cast<std::size_t>(channelCount), {-1, -1, -1}) {
        for (std::uint8_t reg = 0; reg < kInstrumentRegisterCount; ++reg)
            stream_.writes.push_back({0, reg, kVoice63[reg]});
    }

    void Play(std::int64_t sample, int channel, const ChannelState& state) {
        std::array<int, 3>& held = held_[static_cast<std::size_t>(channel)];
        if (state.attenuation < 0) {
            // Keyed off, the rest of the register as it stands.
            if (held[1] >= 0 && (held[1] & kKeyOn) != 0) Set(sample, channel, 1, held[1] & ~kKeyOn);
            return;
        }
        Set(sample, channel, 0, state.pitch.fnumber & 0xFF);
        Set(sample, channel, 2, state.attenuation);
        // The key register is written last, after pitch and volume, at the same sample. It also
        // carries block and the top fnumber bits: block 4, fnumber 0x1A5 gives kKeyOn | 4 <<
        // kBlockShift | 1, with 0xA5 in the low register. An unchanged note writes nothing, so it
        // is not keyed again.
        Set(sample, channel, 1, kKeyOn | state.pitch.block << kBlockShift | state.pitch.fnumber >> 8);
    }

    RegisterStream Finish(std::int64_t endSample) {
        // Silence on each channel keys off any that still sound. The stream is moved out, so the
        // maker is finished after this.
        for (int k = 0; k < static_cast<int>(held_.size()); ++k) Play(endSample, k, {});
        stream_.endSample = endSample;
        return std::move(stream_);
    }

private:
    static constexpr std::array<std::uint8_t, 3> kBases = {kFnumberLow, kSustainKeyBlockFnumberHigh, kInstrumentVolume};

    // Register kind 0, 1 or 2 (kBases) of the channel, when its value changes.
    void Set(std::int64_t sample, int channel, std::size_t kind, int value) {
        int& held = held_[static_cast<std::size_t>(channel)][kind];
        if (held == value) return;
        held = value;
        stream_.writes.push_back({sample, ChannelRegister(kBases[kind], channel), static_cast<std::uint8_t>(value)});
    }

    RegisterStream stream_;
    std::vector<std::array<int, 3>> held_;  // -1 unwritten
};

void CheckChannelCount(const ConversionOptions& options) {
    if (options.channelCount < 1 || options.channelCount > kMostAnalysisChannels)
        throw std::invalid_argument("an analysis plays on 1 to 8 channels");
}

}  // namespace

int AttenuationOfDecibels(double decibelsDown) {
    // The negated test also turns NaN into silence. Figures below 0 dB, louder than full scale,
    // clamp to step 0.
    if (!(decibelsDown <= kQuietestDecibels)) return -1;
    return std::clamp(static_cast<int>(std::lround(decibelsDown / kDecibelsPerStep)), 0, static_cast<int>(kVolumeMask));
}

Outcome StreamOfAnalysis(const std::string& path, const ConversionOptions& options, AnalysisStream& made) {
    CheckChannelCount(options);
    made = {};
    Analysis analysis;
    if (const Outcome read = ReadAnalysisFile(path, analysis); !read.Succeeded()) return read;
    return StreamOfAnalysis(std::move(analysis), options, made);
}

Outcome StreamOfAnalysis(Analysis analysis, const ConversionOptions& options, AnalysisStream& made,
                         std::span<const std::vector<FrameTone>> furtherChannels) {
    CheckChannelCount(options);
    const int channelCount = options.channelCount + static_cast<int>(furtherChannels.size());
    // These throws come before made is cleared, so they leave it untouched.
    if (channelCount > kChipChannels) throw std::invalid_argument("the chip has nine channels");
    for (const std::vector<FrameTone>& tones : furtherChannels)
        if (tones.size() != analysis.frames.size()) throw std::invalid_argument("a tone a frame");
    made = {};
    std::int32_t framesPerSecond = 0;
    if (const Outcome rate = FrameRateToPlay(analysis.frameRateCode, options.framesPerSecond, framesPerSecond);
        !rate.Succeeded())
        return rate;

    // The pitch rows come from the pool, as many as the analysis has frames: one in memory
    // may be longer than the engine's table, which holds the longest file's.
    const ScopedPoolRelease releasePool;
    const std::size_t rowEntries = analysis.frames.size() * kTablePartials;
    // PoolAlloc takes an int32 byte count, so a larger table is reported as out of memory instead
    // of wrapping.
    if (rowEntries * sizeof(std::int32_t) > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return {OutcomeKind::OutOfMemory};
    std::int32_t* rows = nullptr;
    // With no frames no rows are asked for, and rows stays null.
    if (rowEntries > 0) {
        rows = static_cast<std::int32_t*>(PoolAlloc(static_cast<std::int32_t>(rowEntries * sizeof(std::int32_t))));
        if (rows == nullptr) return {OutcomeKind::OutOfMemory};
    }
    const int frameCount = analysis.FrameCount();
    std::uint8_t* image = analysis.Image();
    NormaliseAndTrack(image, frameCount, options.channelCount, PitchRows({rows, rowEntries}));

    DirectStreamMaker maker(channelCount);
    // kTicksPerSecond / framesPerSecond is integer division, so a rate that does not divide it
    // evenly gets the whole ticks below.
    const std::int64_t samplesPerFrame = std::int64_t{kSamplesPerTick} * (kTicksPerSecond / framesPerSecond);
    for (int f = 0; f < frameCount; ++f) {
        const std::int64_t sample = f * samplesPerFrame;
        for (int k = 0; k < options.channelCount; ++k) {
            const ChannelState state = StateOf(
                PartialLevel(image, f, k), HertzOfFrequencyField(PartialFrequency(image, f, k)), options.volumePercent);
            maker.Play(sample, k, state);
            // This ends at the close of the last frame in which any channel sounds.
            if (state.attenuation >= 0) made.soundingEndSample = sample + samplesPerFrame;
        }
        for (std::size_t i = 0; i < furtherChannels.size(); ++i) {
            const FrameTone& tone = furtherChannels[i][static_cast<std::size_t>(f)];
            const ChannelState state = StateOf(tone.level * kFullScaleLevel, tone.hertz, options.volumePercent);
            maker.Play(sample, options.channelCount + static_cast<int>(i), state);
            if (state.attenuation >= 0) made.soundingEndSample = sample + samplesPerFrame;
        }
    }
    made.fmChannels = channelCount;
    made.frameCount = frameCount;
    made.framesPerSecond = framesPerSecond;
    // The stream ends after the last frame, where Finish keys everything off.
    made.stream = maker.Finish(frameCount * samplesPerFrame);
    return {OutcomeKind::Done};
}

}  // namespace varnolt::msx
