#include "roadfidelity.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "conversion.h"
#include "files.h"
#include "outcome.h"
#include "programpreview.h"
#include "programscore.h"
#include "recordinganalysis.h"
#include "registerstream.h"
#include "sinusoidal.h"
#include "soundfile.h"
#include "spectraldistance.h"
#include "translation.h"

namespace varnolt::audio {

namespace {

// A folder of its own for the analysis file, gone again with this.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnolt-fidelity-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ThrowOsError(Translate("cannot make a temporary folder"));
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace

RoadFidelity MeasureRoadFidelity(const std::string& recording, int framesPerSecond, PartialPick pick,
                                 std::span<const int> channelCounts) {
    RoadFidelity fidelity;
    RecordingPart part;
    part.framesPerSecond = framesPerSecond;
    part.pick = pick;
    RecordingAnalysis analysis(recording, part);
    if (analysis.Problem() != RecordingPartProblem::None) {
        fidelity.problem = Translate(analysis.Problem() == RecordingPartProblem::TooManyFrames
                                         ? "too long for one analysis file"
                                         : "the recording holds no sound");
        return fidelity;
    }
    const ScratchFolder folder;
    const std::string analysisPath = folder / "analysis.dat";
    if (const Outcome written = WriteFileAtomically(analysis.Run(nullptr), analysisPath, "the analysis file");
        !written.Succeeded()) {
        fidelity.problem = OutcomeText(written);
        return fidelity;
    }
    int sampleRate = 0;
    const std::vector<double> original = ReadWholeMono(recording, sampleRate);

    for (const int channelCount : channelCounts) {
        std::vector<double> played;
        const ConversionOptions options{.framesPerSecond = framesPerSecond, .channelCount = channelCount};
        const Outcome made = MakeProgram(analysisPath, options, [&](const WrittenProgram& program) {
            const msx::ProgramScore score = msx::ScoreOfProgram(program.text, msx::kLongestScoreTicks);
            if (score.problems.empty()) played = msx::RenderScore(score.channels, sampleRate);
        });
        if (!made.Succeeded()) {
            fidelity.problem = OutcomeText(made);
            return fidelity;
        }
        fidelity.channels.push_back(
            {channelCount, LogSpectralDistance(original, played, sampleRate, kLowestPlayableHz, kHighestPlayableHz)});
    }
    return fidelity;
}

}  // namespace varnolt::audio
