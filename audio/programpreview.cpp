#include "programpreview.h"

#include <utility>

#include "programscore.h"
#include "registerstream.h"
#include "soundfile.h"

namespace varnolt::audio {

ProgramPreview PreviewProgram(std::string_view text, int sampleRate, const msx::PlayWarningFunction& warn,
                              const msx::RenderProgressFunction& progress) {
    ProgramPreview preview;
    msx::ProgramScore program = msx::CheckedScoreOfProgram(text, msx::kLongestScoreTicks, warn);
    if (!program.problems.empty()) {
        preview.problems = std::move(program.problems);
        return preview;
    }
    if (msx::ScoreTicks(program.channels) * sampleRate / msx::kTicksPerSecond > kMostPreviewSamples) {
        preview.tooLong = true;
        return preview;
    }
    const std::vector<double> sound = msx::RenderScore(program.channels, sampleRate, progress);
    preview.wav = EncodeWav(sound, 1, sampleRate, WavSamples::Pcm16);
    preview.seconds = static_cast<double>(sound.size()) / sampleRate;
    preview.soundingSeconds = static_cast<double>(msx::SoundingTicks(program.channels)) / msx::kTicksPerSecond;
    preview.channelCount = program.channels.size();
    return preview;
}

}  // namespace varnolt::audio
