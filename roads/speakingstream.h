// A recording's stream for the cartridge, on every voice the MSX has: the direct road's
// tracked FM channels, the chip's ninth channel on the next partial, and the PSG: two of
// its tones on the partials after those, and its noise on the third channel, its period
// and volume fitted each frame so that partials and noise together match the recording's
// power in each band (kBandEdgesHertz).
#pragma once

#include "analysisstream.h"
#include "conversion.h"
#include "outcome.h"
#include "recordinganalysis.h"

namespace varnolt::roads {

// The FM channels a recording plays on by default: all the chip has. The first eight follow
// the partials as the direct road tracks them; the ninth plays the partial after them.
inline constexpr int kRecordingChannels = msx::kChipChannels;
// The PSG's channels that play partials (A and B); C plays the noise.
inline constexpr int kPsgToneChannels = 2;
// The partials a frame a recording is analysed into for it.
inline constexpr int kSpeakingPartials = kRecordingChannels + kPsgToneChannels;

enum class RecordingVoices : std::uint8_t { FmAndPsg, FmOnly };

// The stream of frames analysed with at least kSpeakingPartials partials a frame, loudest
// first (PartialPick::Loudest: measured clearer than the closest pick on every voice):
// options.channelCount (1 .. kRecordingChannels) FM channels, the first eight tracked, and
// with FmAndPsg the PSG's two tones on the next two partials and its noise. The PSG's mixer
// is written once, at the start (tones A and B, noise C, the MSX's port bits); its volumes
// are set to 0 at the end. Throws std::invalid_argument for a channel count out of range.
Outcome StreamOfRecordingFrames(const audio::RecordingFrames& frames, const ConversionOptions& options,
                                RecordingVoices voices, msx::AnalysisStream& made);

}  // namespace varnolt::roads
