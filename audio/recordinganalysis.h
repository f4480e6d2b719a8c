// A recording, or a part of it, analysed into an analysis in memory: one frame of
// partials per 1/framesPerSecond second, each window centred on its frame, chosen and
// ordered by the pick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis.h"
#include "analysisfile.h"
#include "partialframes.h"
#include "partialpick.h"
#include "sinusoidal.h"
#include "soundfile.h"

namespace varnolt::audio {

inline constexpr int kMaxAnalysisFrames = kMaxRecords - 1;

struct RecordingPart {
    int framesPerSecond = 30;
    AnalysisSettings settings;
    PartialPick pick = PartialPick::Closest;
    double startSeconds = 0.0;              // from 0, up to kLongestPartSeconds (soundpart.h)
    std::optional<double> durationSeconds;  // to the end when not given; above 0, up to the same
    // An analysis file holds no more; one kept in memory may.
    std::int64_t mostFrames = kMaxAnalysisFrames;
};

enum class RecordingPartProblem : std::uint8_t {
    None,
    StartPastEnd,   // the start is at or past the end of the recording
    NoSound,        // the part makes no frame
    TooManyFrames,  // more frames than the part's mostFrames
};

// The part's frames as the analyser and the pick leave them: each frame's partials (at most
// settings.maxPartials, in the pick's order) and the mean square of the recording in each
// band around the same instant (LastBandPowers).
struct RecordingFrames {
    PartialFrames partials;
    std::vector<BandPowers> bands;
    std::vector<BandPowers> flatness;  // LastBandFlatness of each frame's window
    int framesPerSecond = 0;
    int sampleRate = 0;  // the recording's
};

// Called after each step: steps done so far, of all. A step is a frame analysed and, for
// the closest pick, a frame whose partials are picked, after all are analysed.
using AnalysisProgressFunction = std::function<void(std::int64_t done, std::int64_t steps)>;

class RecordingAnalysis {
public:
    // Opens the recording and measures the part; throws SoundFileError when it cannot.
    RecordingAnalysis(const std::string& path, const RecordingPart& part);

    RecordingPartProblem Problem() const { return problem_; }
    int SampleRate() const { return reader_.Info().sampleRate; }
    double RecordingSeconds() const { return static_cast<double>(reader_.Info().frames) / SampleRate(); }
    double PartSeconds() const { return static_cast<double>(sampleCount_) / SampleRate(); }
    std::int64_t FrameCount() const { return frameCount_; }

    // Analyses every frame of the part (which must have no problem) and returns the
    // analysis. onRead, when given, sees every sample of the part once, in
    // order, as it is read: a measure of the recording needs no reading of its own.
    Analysis Run(const AnalysisProgressFunction& progress, const SamplesReadFunction& onRead = nullptr);
    // The same frames before they are put in an analysis' fields: any number of partials.
    RecordingFrames RunFrames(const AnalysisProgressFunction& progress, const SamplesReadFunction& onRead = nullptr);
    // The partials found by Run, silent ones not counted.
    std::size_t PartialCount() const { return partialCount_; }

private:
    MonoSoundReader reader_;
    RecordingPart part_;
    RecordingPartProblem problem_ = RecordingPartProblem::None;
    std::int64_t firstSample_ = 0;
    std::int64_t sampleCount_ = 0;
    std::int64_t frameCount_ = 0;
    std::size_t partialCount_ = 0;
};

}  // namespace varnolt::audio
