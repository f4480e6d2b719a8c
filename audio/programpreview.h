// A program text played as the MSX-MUSIC FM channels would play it, into a WAV file's
// bytes as they are rendered: checked first, what PLAY would refuse refused here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "fmvoice.h"
#include "programscore.h"

namespace varnolt::audio {

// A rate that would make the samples too many (25 minutes at 48 kHz) is refused.
inline constexpr int kLongestPreviewMinutes = msx::kLongestScoreMinutes;
inline constexpr std::int64_t kMostPreviewSamples = std::int64_t{kLongestPreviewMinutes} * 60 * 48000;

// A program checked and ready to play; its sound is made only as it is written.
struct ProgramPreview {
    std::vector<std::string> problems;  // what cannot be played; then there is no sound
    bool tooLong = false;               // more than kMostPreviewSamples; then there is no sound
    msx::RegisterStream stream;         // what the channels play
    int sampleRate = 0;
    std::int64_t samples = 0;
    double soundingSeconds = 0.0;  // to the end of the last note: less where the program ends on rests
    std::size_t channelCount = 0;  // FM channels
    bool psg = false;              // whether the PSG plays beside them
    double roomChannels = 0.0;     // what the mix leaves room for (RenderStreamInBlocks)

    double Seconds() const { return static_cast<double>(samples) / sampleRate; }
};

// warn sees each finding of the check that plays all the same (a line LOAD would cut).
ProgramPreview PreviewProgram(std::string_view text, int sampleRate, const msx::PlayWarningFunction& warn);

// A register stream ready to play the same way: an analysis file's own (StreamOfAnalysis),
// on channelCount channels (up to the chip's nine), sounding until soundingSeconds. Known
// whole, it is mixed with room for the loudest its channels play together
// (LoudestChannelSum), not for all of them at full volume as a program is.
ProgramPreview PreviewStream(msx::RegisterStream stream, std::size_t channelCount, double soundingSeconds,
                             int sampleRate);

// The preview's WAV file (mono, 16 bits), handed to write from its header on, a block of
// samples at a time, as the chip renders them; progress, when given, sees how much is done.
void WritePreviewWav(const ProgramPreview& preview, const WriteFunction& write,
                     const msx::RenderProgressFunction& progress = nullptr);

}  // namespace varnolt::audio
