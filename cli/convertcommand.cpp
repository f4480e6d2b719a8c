#include "convertcommand.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "commandarguments.h"
#include "commandline.h"
#include "driver.h"
#include "programcheck.h"

namespace varnolt::cli {

namespace {

constexpr std::size_t kMostFindingsShown = 10;

int ConvertFiles(const std::optional<std::int32_t>& volume, const ConversionOptions& options,
                 const msx::FreeMemory& memory, const std::vector<std::string>& files) {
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
                outcome = ConvertAnalysisFile(file, options, [&](std::string_view program) {
                    findings = msx::CheckProgramText(program, memory);
                });
            }
            if (outcome.Succeeded() && !findings.empty()) {
                ReportRefusedProgram(std::move(findings), OutputPathFor(TrimPathText(file)), prefix);
                anyFailed = true;
                continue;
            }
            anyFailed = !PrintOutcome(outcome, prefix, options.framesPerSecond == kFrameRateOfTheFile) || anyFailed;
        } catch (const std::system_error& error) {
            // The OS failed us after the open: name the file and go on with the next.
            anyFailed = true;
            PrintFailure(file, error.what());
        }
    }
    return anyFailed ? kExitFailed : kExitSuccess;
}

}  // namespace

// The reason is the memory when that runs out, what the user can change; it is not
// repeated among the warnings.
void ReportRefusedProgram(std::vector<msx::ProgramFinding> findings, const std::string& output,
                          const std::string& prefix) {
    auto reason = std::find_if(findings.begin(), findings.end(),
                               [](const msx::ProgramFinding& finding) { return finding.outOfMemory; });
    if (reason == findings.end()) reason = findings.begin();
    const msx::ProgramFinding why = *reason;
    findings.erase(reason);
    for (std::size_t i = 0; i < findings.size() && i < kMostFindingsShown; ++i) {
        std::fprintf(stderr, "%swarning: %s\n", prefix.c_str(), msx::FindingText(findings[i]).c_str());
    }
    if (findings.size() > kMostFindingsShown) {
        std::fprintf(stderr, "%swarning: \u2026 and %zu more\n", prefix.c_str(), findings.size() - kMostFindingsShown);
    }
    const bool loads = !why.outOfMemory && !why.lineTooLong;
    std::fprintf(stderr, "%s%s written, but an MSX will not %s it: %s\n", prefix.c_str(), output.c_str(),
                 loads ? "play" : "load", msx::FindingText(why).c_str());
    std::fflush(stderr);
}

int RunConvertCommand(CommandArguments& arguments) {
    ConversionOptions options;
    // Without --unit, the frame duration the file states.
    options.framesPerSecond = arguments.Unit(kFrameRateOfTheFile);
    options.channelCount = arguments.Channels();
    const msx::FreeMemory memory = arguments.Memory();
    const std::vector<std::string>& files = arguments.Operands();
    if (arguments.Failed()) return arguments.UsageError();

    // The volume is read as the dialog reads its field, and refused for every FILE alike.
    const std::optional<std::int32_t> volume = VolumePercentOf(arguments.Text("--volume", "100"));
    if (volume) options.volumePercent = *volume;
    const int status = ConvertFiles(volume, options, memory, files);
    // Lines a script never got are a failure too.
    return StdoutIsIntact() ? status : kExitFailed;
}

}  // namespace varnolt::cli
