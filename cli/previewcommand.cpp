#include "previewcommand.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "commandline.h"
#include "files.h"
#include "fmvoice.h"
#include "outputname.h"
#include "programcheck.h"
#include "programscore.h"
#include "soundfile.h"

namespace varnolt::cli {

namespace {

constexpr int kDefaultRate = 44100;
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 192000;
// Far beyond the largest program the converter writes (under 1 MB).
constexpr std::size_t kLargestProgram = 64 << 20;
constexpr std::size_t kProblemsShown = 20;
// The longest program the converter writes plays 20 minutes (17999 frames of 1/15 s). A
// text that asks for days of sound is refused rather than filling the memory, and so is
// a rate that would make the samples too many (25 minutes at 48 kHz).
constexpr int kLongestPreviewMinutes = 25;
constexpr std::int64_t kMostSamples = std::int64_t{kLongestPreviewMinutes} * 60 * 48000;

// The whole text, or an empty optional with the reason in problem.
std::optional<std::string> ReadProgram(const std::string& path, std::string& problem) {
    std::string text;
    const FileReadResult read = ReadRegularFile(path, kLargestProgram, [&](std::string_view piece) { text += piece; });
    switch (read.problem) {
        case FileReadProblem::None: return text;
        case FileReadProblem::CannotOpen: problem = std::string("cannot open: ") + std::strerror(read.error); break;
        case FileReadProblem::CannotRead: problem = std::string("cannot read: ") + std::strerror(read.error); break;
        case FileReadProblem::NotRegular: problem = "not a regular file"; break;
        case FileReadProblem::TooLarge: problem = "too large for a program text"; break;
        case FileReadProblem::Shrank: problem = "the file shrank while it was read"; break;
    }
    return std::nullopt;
}

int Preview(const std::string& input, const std::string& output, int rate) {
    if (IsSameFile(input, output)) {
        std::fprintf(stderr, "%s: the preview would replace the program; name another with -o\n", output.c_str());
        return kExitFailed;
    }
    std::string problem;
    const std::optional<std::string> text = ReadProgram(input, problem);
    if (!text) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(), problem.c_str());
        return kExitFailed;
    }
    // What PLAY would refuse is refused here too. A line LOAD would cut is played whole,
    // with a warning: the converter writes such lines now and then.
    msx::ProgramScore program;
    for (const msx::ProgramFinding& finding : msx::CheckProgramText(*text)) {
        if (finding.lineTooLong) {
            std::fprintf(stderr, "%s: warning: %s\n", input.c_str(), msx::FindingText(finding).c_str());
        } else {
            program.problems.push_back(msx::FindingText(finding));
        }
    }
    if (program.problems.empty()) {
        program = msx::ScoreOfProgram(*text, std::int64_t{kLongestPreviewMinutes} * 60 * msx::kTicksPerSecond);
    }
    if (!program.problems.empty()) {
        for (std::size_t i = 0; i < program.problems.size() && i < kProblemsShown; ++i) {
            std::fprintf(stderr, "%s: %s\n", input.c_str(), program.problems[i].c_str());
        }
        if (program.problems.size() > kProblemsShown) {
            std::fprintf(stderr, "%s: and %zu more\n", input.c_str(), program.problems.size() - kProblemsShown);
        }
        std::fprintf(stderr, "%s: cannot be played; nothing written\n", input.c_str());
        return kExitFailed;
    }
    if (msx::ScoreTicks(program.channels) * rate / msx::kTicksPerSecond > kMostSamples) {
        std::fprintf(stderr, "%s: at %d Hz a preview holds at most %.1f minutes; choose a lower --rate\n",
                     input.c_str(), rate, static_cast<double>(kMostSamples) / rate / 60);
        return kExitFailed;
    }
    const std::vector<double> sound = msx::RenderScore(program.channels, rate);
    const std::string wav = audio::EncodeWav(sound, 1, rate, audio::WavSamples::Pcm16);
    const Outcome written = WriteFileAtomically(wav, output, "the preview");
    if (!written.Succeeded()) {
        std::fprintf(stderr, "%s: %s\n", output.c_str(), OutcomeText(written).c_str());
        return kExitFailed;
    }
    std::printf("%s: %.2f s from %zu channels\n", output.c_str(), static_cast<double>(sound.size()) / rate,
                program.channels.size());
    return kExitSuccess;
}

}  // namespace

int RunPreviewCommand(int argc, char** argv) {
    const ParsedArguments arguments = ParseArguments(argc, argv, 2, {"-o", "--output", "--rate"});
    if (!arguments.problem.empty()) return UsageError(arguments.problem, kPreviewUsage);
    if (arguments.helpRequested) return ShowHelp(kPreviewUsage, kPreviewHelp);
    if (arguments.operands.size() != 1) {
        return UsageError(arguments.operands.empty() ? "no PROGRAM to preview" : "preview takes one PROGRAM",
                          kPreviewUsage);
    }
    const std::string input = arguments.operands.front();
    int rate = kDefaultRate;
    if (const auto found = arguments.values.find("--rate"); found != arguments.values.end()) {
        const std::string& text = found->second;
        const auto digits = text.find_first_not_of("0123456789");
        rate = digits == std::string::npos && !text.empty() && text.size() <= 6 ? std::stoi(text) : 0;
        if (rate < kLowestRate || rate > kHighestRate) {
            return UsageError("--rate must be a whole number from 8000 to 192000, not '" + text + "'", kPreviewUsage);
        }
    }
    if (arguments.OutputNamedTwice()) return UsageError(std::string(kOutputNamedTwice), kPreviewUsage);
    // Not PROGRAM.wav: that is likely the recording the program was made from.
    const std::string output = arguments.OutputOr(ReplacedExtension(input, ".preview.wav"));

    int status = kExitFailed;
    try {
        status = Preview(input, output, rate);
    } catch (const audio::SoundFileError& error) {
        std::fprintf(stderr, "%s: %s\n", output.c_str(), error.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: not enough memory for the preview\n", input.c_str());
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "%s: %s\n", output.c_str(), error.what());
    }
    return StdoutIsIntact() ? status : kExitFailed;
}

}  // namespace varnolt::cli
