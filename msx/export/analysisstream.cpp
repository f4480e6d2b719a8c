#include "analysisstream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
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

ChannelState StateOf(double level, double hertz, int volumePercent) {
    const double amount = level * volumePercent / kPercent;
    if (!(amount > 0)) return {};
    const std::optional<ChipPitch> pitch = ChipPitchOfFrequency(hertz);
    if (!pitch) return {};
    return {*pitch, AttenuationOfDecibels(20.0 * std::log10(kFullScaleLevel / amount))};
}

class DirectStreamMaker {
public:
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
        Set(sample, channel, 1, kKeyOn | state.pitch.block << kBlockShift | state.pitch.fnumber >> 8);
    }

    RegisterStream Finish(std::int64_t endSample) {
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

// A piece of an analysis longer than the engine takes at once: its largest level and the
// whole analysis', and whether its first frame only leads the tracking in (the frame
// before it, as tracked, not played again). A whole analysis is one piece of 1 and 1.
struct Piece {
    double largest = 1.0;
    double wholeLargest = 1.0;
    bool ledIn = false;
};

// Plays the frames of a piece after those made so far, its levels put on the whole
// analysis' scale. Its last frame as tracked, in the analysis' own units, goes to
// lastFrame when given.
template <typename Analysis>
Outcome PlayPiece(const Analysis& piece, const ConversionOptions& options, const Piece& how, DirectStreamMaker& maker,
                  AnalysisStream& made, std::vector<std::uint8_t>* lastFrame = nullptr) {
    const ScopedPoolRelease releasePool;
    PreparedNotes prepared;
    if (const Outcome outcome = PrepareNotes(piece, options, prepared); !outcome.Succeeded()) return outcome;
    made.framesPerSecond = prepared.framesPerSecond;
    const std::int64_t samplesPerFrame = std::int64_t{kSamplesPerTick} * (kTicksPerSecond / prepared.framesPerSecond);
    const double levelScale = how.largest / how.wholeLargest;
    const int first = how.ledIn ? 1 : 0;
    for (int f = first; f < prepared.frameCount; ++f) {
        const std::int64_t sample = (made.frameCount + f - first) * samplesPerFrame;
        for (int k = 0; k < options.channelCount; ++k) {
            const std::size_t index = static_cast<std::size_t>(f) * kTablePartials + static_cast<std::size_t>(k);
            const ChannelState state =
                StateOf(LevelTable[index] * levelScale, FrequencyTable[index], options.volumePercent);
            maker.Play(sample, k, state);
            if (state.attenuation >= 0) made.soundingEndSample = sample + samplesPerFrame;
        }
    }
    made.frameCount += prepared.frameCount - first;
    if (lastFrame && prepared.frameCount > 0) {
        lastFrame->assign(kRecordBytes, 0);
        for (int p = 0; p < kPartialsPerFrame; ++p) {
            const std::size_t index = static_cast<std::size_t>(prepared.frameCount - 1) * kTablePartials + p;
            std::uint8_t* entry = lastFrame->data() + static_cast<std::ptrdiff_t>(p) * kPartialBytes;
            StoreInt32(entry + kLevelOffset,
                       static_cast<std::int32_t>(std::lround(LevelTable[index] * how.largest / kFullScaleLevel)));
            StoreInt32(entry + kFrequencyOffset,
                       static_cast<std::int32_t>(std::lround(FrequencyTable[index] * kFrequencyFieldsPerHertz)));
        }
    }
    return {OutcomeKind::Done};
}

Outcome FinishStream(const Outcome& played, DirectStreamMaker& maker, AnalysisStream& made) {
    if (!played.Succeeded()) return played;
    const std::int64_t samplesPerFrame = std::int64_t{kSamplesPerTick} * (kTicksPerSecond / made.framesPerSecond);
    made.stream = maker.Finish(made.frameCount * samplesPerFrame);
    return played;
}

// The largest level of the frames, at least 1, as the engine's normalisation finds it.
std::int32_t LargestLevel(AnalysisBytes frames) {
    std::int32_t largest = 1;
    for (std::size_t at = kLevelOffset; at + 4 <= frames.size(); at += kPartialBytes)
        largest = std::max(largest, LoadInt32(frames.data() + at));
    return largest;
}

}  // namespace

int AttenuationOfDecibels(double decibelsDown) {
    if (!(decibelsDown <= kQuietestDecibels)) return -1;
    return std::clamp(static_cast<int>(std::lround(decibelsDown / kDecibelsPerStep)), 0, static_cast<int>(kVolumeMask));
}

Outcome StreamOfAnalysis(const std::string& path, const ConversionOptions& options, AnalysisStream& made) {
    CheckChannelCount(options);
    made = {};
    DirectStreamMaker maker(options.channelCount);
    return FinishStream(PlayPiece(path, options, {}, maker, made), maker, made);
}

Outcome StreamOfAnalysis(AnalysisBytes analysis, const ConversionOptions& options, AnalysisStream& made) {
    CheckChannelCount(options);
    made = {};
    DirectStreamMaker maker(options.channelCount);
    const std::size_t records = analysis.size() / kRecordBytes;
    if (records <= static_cast<std::size_t>(kMaxRecords))
        return FinishStream(PlayPiece(analysis, options, {}, maker, made), maker, made);
    // The engine takes kMaxRecords - 1 frames at once: a longer analysis, which only memory
    // holds, plays in pieces of that many, each with the trailer, its levels brought from
    // its own loudest back to the whole analysis' loudest. Each piece after the first
    // begins with the frame before it as tracked, so that the tracking goes on from where
    // it stood (it never reorders a first frame) and the channels are held across.
    constexpr std::size_t kPieceFrames = kMaxRecords - 1;
    const std::size_t frameBytes = (records - 1) * kRecordBytes;
    const AnalysisBytes frames = analysis.first(frameBytes);
    const AnalysisBytes trailer = analysis.subspan(frameBytes, kRecordBytes);
    const double wholeLargest = LargestLevel(frames);
    Outcome played{OutcomeKind::Done};
    std::vector<std::uint8_t> piece;
    std::vector<std::uint8_t> lastFrame;  // the frame before the next piece, as tracked
    for (std::size_t first = 0; first < frameBytes && played.Succeeded();) {
        const std::size_t newFrames = lastFrame.empty() ? kPieceFrames : kPieceFrames - 1;
        const AnalysisBytes pieceFrames = frames.subspan(first, std::min(newFrames * kRecordBytes, frameBytes - first));
        piece = lastFrame;
        piece.insert(piece.end(), pieceFrames.begin(), pieceFrames.end());
        piece.insert(piece.end(), trailer.begin(), trailer.end());
        const Piece how{static_cast<double>(LargestLevel(AnalysisBytes(piece).first(piece.size() - kRecordBytes))),
                        wholeLargest, !lastFrame.empty()};
        played = PlayPiece(AnalysisBytes(piece), options, how, maker, made, &lastFrame);
        first += pieceFrames.size();
    }
    return FinishStream(played, maker, made);
}

}  // namespace varnolt::msx
