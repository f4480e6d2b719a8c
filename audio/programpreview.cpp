#include "programpreview.h"

#include <utility>

#include "fmvoice.h"
#include "programcheck.h"
#include "programscore.h"
#include "soundfile.h"

namespace varnolt::audio {

ProgramPreview PreviewProgram(std::string_view text, int sampleRate, const PreviewWarningFunction& warn) {
    ProgramPreview preview;
    // A line LOAD would cut or a program larger than the MSX's memory plays all the same:
    // a warning, not a refusal.
    for (const msx::ProgramFinding& finding : msx::CheckProgramText(text)) {
        if (finding.PlaysInPreview()) {
            warn(msx::FindingText(finding));
        } else {
            preview.problems.push_back(msx::FindingText(finding));
        }
    }
    if (!preview.problems.empty()) return preview;
    msx::ProgramScore program =
        msx::ScoreOfProgram(text, std::int64_t{kLongestPreviewMinutes} * 60 * msx::kTicksPerSecond);
    if (!program.problems.empty()) {
        preview.problems = std::move(program.problems);
        return preview;
    }
    if (msx::ScoreTicks(program.channels) * sampleRate / msx::kTicksPerSecond > kMostPreviewSamples) {
        preview.tooLong = true;
        return preview;
    }
    const std::vector<double> sound = msx::RenderScore(program.channels, sampleRate);
    preview.wav = EncodeWav(sound, 1, sampleRate, WavSamples::Pcm16);
    preview.seconds = static_cast<double>(sound.size()) / sampleRate;
    preview.channelCount = program.channels.size();
    return preview;
}

}  // namespace varnolt::audio
