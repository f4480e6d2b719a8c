#include "convertcommand.h"

#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "commandline.h"
#include "driver.h"
#include "programcheck.h"

namespace varnolt::cli {

namespace {

// The checks of `varnolt check` on the program just written, as warnings; they change
// neither the program nor the outcome.
void WarnAboutProgram(const std::vector<msx::ProgramFinding>& findings, const std::string& prefix) {
    for (const msx::ProgramFinding& finding : findings) {
        std::fprintf(stderr, "%swarning: %s\n", prefix.c_str(), msx::FindingText(finding).c_str());
    }
    std::fflush(stderr);
}

int ConvertFiles(const std::optional<std::int32_t>& volume, const ConversionOptions& options,
                 const std::vector<std::string>& files) {
    const bool manyFiles = files.size() > 1;
    bool anyFailed = false;
    for (const std::string& file : files) {
        const std::string prefix = manyFiles ? file + ": " : std::string();
        try {
            // The outcome waits until the program is checked, so that it stays the last
            // line printed for the file. The bytes just written are checked where they
            // still are, not read back.
            std::vector<msx::ProgramFinding> findings;
            Outcome outcome{OutcomeKind::VolumeOutOfRange};
            if (volume) {
                outcome = ConvertAnalysisFile(file, options,
                                              [&](std::string_view program) { findings = msx::CheckProgramText(program); });
            }
            const bool succeeded = outcome.Succeeded();
            anyFailed = anyFailed || !succeeded;
            if (succeeded) WarnAboutProgram(findings, prefix);
            std::FILE* stream = succeeded ? stdout : stderr;
            std::fprintf(stream, "%s%s\n", prefix.c_str(), OutcomeText(outcome).c_str());
            std::fflush(stream);
        } catch (const std::system_error& error) {
            // The OS failed us after the open: name the file and go on with the next.
            anyFailed = true;
            std::fprintf(stderr, "%s: %s\n", file.c_str(), error.what());
            std::fflush(stderr);
        }
    }
    return anyFailed ? kExitFailed : kExitSuccess;
}

}  // namespace

int RunConvertCommand(int argc, char** argv) {
    const ParsedArguments arguments = ParseArguments(argc, argv, 2, {"--volume", "--unit", "--channels"});
    if (!arguments.problem.empty()) return UsageError(arguments.problem, kConvertUsage);
    if (arguments.helpRequested) return ShowHelp(kConvertUsage, kConvertHelp);
    const std::string unit = arguments.ValueOr("--unit", "30");
    const std::string channels = arguments.ValueOr("--channels", "4");
    if (const std::string problem = UnitAndChannelsProblem(unit, channels); !problem.empty()) {
        return UsageError(problem, kConvertUsage);
    }
    if (arguments.operands.empty()) return UsageError("no FILE to convert", kConvertUsage);

    // The volume is read as the dialog reads its field, and refused for every FILE alike.
    const std::optional<std::int32_t> volume = VolumePercentOf(arguments.ValueOr("--volume", "100"));
    ConversionOptions options;
    options.framesPerSecond = std::stoi(unit);
    options.channelCount = std::stoi(channels);
    if (volume) options.volumePercent = *volume;
    const int status = ConvertFiles(volume, options, arguments.operands);
    // Lines a script never got are a failure too.
    return StdoutIsIntact() ? status : kExitFailed;
}

}  // namespace varnolt::cli
