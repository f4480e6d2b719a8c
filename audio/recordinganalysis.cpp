/*
 * Measures a part of a recording when the recording is opened, then runs the analyser over one
 * window per frame and the pick over the frames it finds. The constructor sets problem_,
 * firstSample_, sampleCount_ and frameCount_, which Run and RunFrames take as given. Run only puts
 * RunFrames' result into an analysis' fields.
 */
#include "recordinganalysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace varnolt::audio {

RecordingAnalysis::RecordingAnalysis(const std::string& path, const RecordingPart& part) : reader_(path), part_(part) {
    const SoundInfo& info = reader_.Info();
    const double rate = info.sampleRate;
    // The start is rounded to the nearest sample: at 44,100 Hz, 1.5 s begins at sample 66,150.
    firstSample_ = static_cast<std::int64_t>(std::llround(part.startSeconds * rate));
    if (firstSample_ >= info.frames) {
        problem_ = RecordingPartProblem::StartPastEnd;
        return;
    }
    sampleCount_ = info.frames - firstSample_;
    if (part.durationSeconds) {
        sampleCount_ = std::min(sampleCount_, static_cast<std::int64_t>(std::llround(*part.durationSeconds * rate)));
    }
    // Frames round up, so a last partial frame still counts: 44,101 samples at 44,100 Hz and 30
    // frames a second make 31 frames. Only a part with no samples makes none.
    frameCount_ = (sampleCount_ * part.framesPerSecond + info.sampleRate - 1) / info.sampleRate;
    if (frameCount_ == 0) problem_ = RecordingPartProblem::NoSound;
    if (frameCount_ > part.mostFrames) problem_ = RecordingPartProblem::TooManyFrames;
}

Analysis RecordingAnalysis::Run(const AnalysisProgressFunction& progress, const SamplesReadFunction& onRead) {
    return AnalysisOfPartialFrames(RunFrames(progress, onRead).partials, part_.framesPerSecond);
}

RecordingFrames RecordingAnalysis::RunFrames(const AnalysisProgressFunction& progress,
                                             const SamplesReadFunction& onRead) {
    const double rate = SampleRate();
    const int fps = part_.framesPerSecond;
    AnalysisSettings settings = part_.settings;
    settings.maxFrequency = std::min(settings.maxFrequency, rate / 2);
    // The analyser finds as many peaks as the pick chooses from, at least 48 for the closest pick.
    // PickPartials then cuts each frame back to maxPartials.
    settings.maxPartials = PeaksToChooseFrom(part_.pick, part_.settings.maxPartials);
    SinusoidalAnalyser analyser(reader_.Info().sampleRate, settings);
    WindowedStretch stretch(reader_, firstSample_, sampleCount_, onRead);
    std::vector<double> window(static_cast<std::size_t>(analyser.WindowLength()));
    RecordingFrames made;
    made.framesPerSecond = fps;
    made.sampleRate = reader_.Info().sampleRate;
    PartialFrames& frames = made.partials;
    frames.resize(static_cast<std::size_t>(frameCount_));
    made.bands.resize(static_cast<std::size_t>(frameCount_));
    made.flatness.resize(static_cast<std::size_t>(frameCount_));
    partialCount_ = 0;
    // The closest pick reports a second step for each frame it orders, so progress runs to twice
    // the frame count; the loudest pick reports none.
    const std::int64_t steps = part_.pick == PartialPick::Closest ? 2 * frameCount_ : frameCount_;
    for (std::int64_t f = 0; f < frameCount_; ++f) {
        // The window centres on the middle of frame f's 1/fps second: at 44,100 Hz and 30 frames a
        // second, frame 0 centres at 735.
        const auto centre = static_cast<std::int64_t>(std::llround((static_cast<double>(f) + 0.5) * rate / fps));
        stretch.Window(centre, analyser.WindowLength(), window.data());
        frames[f] = analyser.Analyse(window.data());
        made.bands[f] = analyser.LastBandPowers();
        made.flatness[f] = analyser.LastBandFlatness();
        if (progress) progress(f + 1, steps);
    }
    // The samples after the last window are read too, so that onRead sees the whole part.
    stretch.ReadRest();
    PickPartials(frames, part_.pick, reader_.Info().sampleRate, part_.settings.maxPartials, [&](std::size_t f) {
        if (progress) progress(frameCount_ + static_cast<std::int64_t>(f) + 1, steps);
    });
    // The count is taken after the pick has cut each frame.
    for (const auto& frame : frames) partialCount_ += frame.size();
    return made;
}

}  // namespace varnolt::audio
