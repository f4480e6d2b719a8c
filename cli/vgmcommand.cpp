#include "vgmcommand.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "commandarguments.h"
#include "commandline.h"
#include "files.h"
#include "language.h"
#include "programscore.h"
#include "registerstream.h"
#include "vgmfile.h"

namespace varnolt::cli {

namespace {

constexpr std::size_t kProblemsShown = 20;

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int WriteVgm(const std::string& input, const std::string& output) {
    if (IsSameFile(input, output)) {
        PrintFailure(output, Translated("the VGM file would replace the program; name another with -o"));
        return kExitFailed;
    }
    if (ReportWrongKindOfFile(input)) return kExitFailed;
    std::string problem;
    const std::optional<std::string> text = ReadProgramText(input, problem);
    if (!text) {
        PrintFailure(input, problem);
        return kExitFailed;
    }
    const msx::ProgramScore score = msx::CheckedScoreOfProgram(
        *text, msx::kLongestScoreTicks,
        [&](const std::string& warning) { PrintFailure(input, Format("warning: %1", {warning})); });
    if (!score.problems.empty()) {
        for (std::size_t i = 0; i < score.problems.size() && i < kProblemsShown; ++i) {
            PrintFailure(input, score.problems[i]);
        }
        if (score.problems.size() > kProblemsShown) {
            PrintFailure(input, Format("and %1 more", {std::to_string(score.problems.size() - kProblemsShown)}));
        }
        PrintFailure(input, Translated("cannot be played; nothing written"));
        return kExitFailed;
    }
    const msx::RegisterStream stream = msx::StreamOfScore(score.channels);
    const std::string name = BaseName(input);
    const std::string vgm = msx::VgmFileOfStream(stream, {name, "Varnolt", "varnolt vgm " + name});
    const Outcome written = WriteFileAtomically(vgm, output, "the VGM file");
    if (!written.Succeeded()) {
        PrintOutcome(written, output + ": ");
        return kExitFailed;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(stream.endSample) / msx::kStreamRate);
    const std::string line =
        Format("%1 → %2: %3 s from %4 channels, %5 register writes",
               {input, output, seconds, std::to_string(score.channels.size()), std::to_string(stream.writes.size())});
    std::printf("%s\n", line.c_str());
    return kExitSuccess;
}

}  // namespace

int RunVgmCommand(CommandArguments& arguments) {
    const std::vector<std::string>& programs = arguments.Operands();
    const std::optional<std::string> givenOutput = arguments.Output();
    if (arguments.Failed()) return arguments.UsageError();
    const std::string& input = programs.front();
    const std::string output = givenOutput.value_or(ReplacedExtension(input, ".vgm"));

    int status = kExitFailed;
    try {
        status = WriteVgm(input, output);
    } catch (const std::bad_alloc&) {
        PrintFailure(input, Translated("not enough memory for the VGM file"));
    } catch (const std::system_error& error) {
        PrintFailure(output, error.what());
    }
    return StdoutIsIntact() ? status : kExitFailed;
}

}  // namespace varnolt::cli
