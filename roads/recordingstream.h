// The road from a recording to the chip: analysed in memory, finely (1/60 s by default: a
// cartridge has no memory to save), however many frames, and its own stream made of the
// analysis as it is, on every voice the MSX has (speakingstream.h).
#pragma once

#include <cstdint>
#include <string>

#include "analysisstream.h"
#include "conversion.h"
#include "outcome.h"
#include "recordinganalysis.h"
#include "speakingstream.h"

namespace varnolt::roads {

// The frame rate a recording is analysed at where no unit is chosen.
inline constexpr std::int32_t kRecordingFrameRate = 60;

struct RecordingStream {
    audio::RecordingPartProblem problem = audio::RecordingPartProblem::None;
    double recordingSeconds = 0.0;
    Outcome outcome{OutcomeKind::Done};  // StreamOfAnalysis'
    msx::AnalysisStream stream;
    bool Made() const { return problem == audio::RecordingPartProblem::None && outcome.Succeeded(); }
};

// The recording at path analysed as analyse analyses it, but into its kSpeakingPartials
// loudest partials a frame (the loudest pick), at options.framesPerSecond (kRecordingFrameRate where the file's own is asked
// for), up to kLongestAnalysisSeconds (longer is TooManyFrames), progress told as it goes;
// then StreamOfRecordingFrames of it in memory, on the voices asked for. Throws
// audio::SoundFileError where the recording cannot be read.
RecordingStream StreamOfRecording(const std::string& path, ConversionOptions options, RecordingVoices voices,
                                  const audio::AnalysisProgressFunction& progress);

}  // namespace varnolt::roads
