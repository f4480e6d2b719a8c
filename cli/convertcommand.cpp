#include "convertcommand.h"

#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "commandarguments.h"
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
                outcome = ConvertAnalysisFile(
                    file, options, [&](std::string_view program) { findings = msx::CheckProgramText(program); });
            }
            if (outcome.Succeeded()) WarnAboutProgram(findings, prefix);
            anyFailed = !PrintOutcome(outcome, prefix) || anyFailed;
        } catch (const std::system_error& error) {
            // The OS failed us after the open: name the file and go on with the next.
            anyFailed = true;
            PrintFailure(file, error.what());
        }
    }
    return anyFailed ? kExitFailed : kExitSuccess;
}

}  // namespace

int RunConvertCommand(CommandArguments& arguments) {
    ConversionOptions options;
    options.framesPerSecond = arguments.Unit();
    options.channelCount = arguments.Channels();
    const std::vector<std::string>& files = arguments.Operands();
    if (arguments.Failed()) return arguments.UsageError();

    // The volume is read as the dialog reads its field, and refused for every FILE alike.
    const std::optional<std::int32_t> volume = VolumePercentOf(arguments.Text("--volume", "100"));
    if (volume) options.volumePercent = *volume;
    const int status = ConvertFiles(volume, options, files);
    // Lines a script never got are a failure too.
    return StdoutIsIntact() ? status : kExitFailed;
}

}  // namespace varnolt::cli
